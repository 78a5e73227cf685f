#include <TarvelModel/QelHashCodeCollec.h>

#include <climits>

QelHashCodeCollec::~QelHashCodeCollec()
{
}

namespace
{
bool _isPrime(long long n)
{
    if (n < 2)
        return false;
    if (n % 2 == 0)
        return n == 2;
    for (long long d = 3; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}
} // namespace

int QelHashCodeCollec::UpToNiceModulo(int n)
{
    if (n < 3)
        return 2;
    for (long long candidate = n; candidate <= INT_MAX; ++candidate)
        if (_isPrime(candidate))
            return static_cast<int>(candidate);
    // INT_MAX itself is prime, so the loop always answers; kept for safety.
    return INT_MAX;
}

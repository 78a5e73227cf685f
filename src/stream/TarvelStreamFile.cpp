#include "TarvelStreamFile.h"

#include <TarvelModel/QelUnicodeString.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace TarvelStreamFile
{
namespace
{

// splitmix64: spreads the seed's bits over the six name characters.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t _nNameCounter = 0;

} // namespace

int CreateTemporaryFile(const QelUnicodeString& finalName, QelUnicodeString& temporaryName)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string& base = finalName.UTF8();
    if (base.empty())
        return 1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                         (static_cast<std::uint64_t>(getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::uint64_t bits = Mix(seed + ++_nNameCounter);
        std::string name = base;
        name += ".tmp";
        for (int i = 0; i < 6; ++i)
        {
            name += letters[bits % 62];
            bits /= 62;
        }
        // O_EXCL reserves the name: an existing file is never taken over.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            close(fd);
            temporaryName = QelUnicodeString(name.c_str(), static_cast<int>(name.size()));
            return 0;
        }
        if (errno != EEXIST)
            return 1;
    }
    return 1;
}

} // namespace TarvelStreamFile

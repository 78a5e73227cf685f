/*
 * Measures processor and elapsed time from a starting call: a reset notes both clocks in a free
 * slot, a query subtracts those starts from the clocks' present values, and a release frees the
 * slot. Queries leave the starts alone, so one timer can be read repeatedly.
 */
#include <TarvelModel/QelTimer.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <mutex>

// Timers live in a small table; an id is its slot plus one, so 0 is never a
// valid id. Slots are reused once released. The table is the process's,
// reached from any thread under one lock.

namespace
{
struct Timer
{
    bool used;
    long long cpuStart;       // nanoseconds
    long long elapsedStart;   // nanoseconds
};

Timer* _xTimers = nullptr;
unsigned int _nTimerCount = 0;
std::mutex _xTimersLock;

long long _now(clockid_t clock)
{
    struct timespec ts;
    if (clock_gettime(clock, &ts) != 0)
        return 0;
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int _toMilliseconds(long long nanoseconds)
{
    long long ms = nanoseconds / 1000000LL;
    if (ms > INT_MAX)
        return INT_MAX;
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// The answer points into the table, which a growing reset may move: use it only under the lock.
Timer* _find(unsigned int id)
{
    if (id == 0 || id > _nTimerCount || !_xTimers[id - 1].used)
        return nullptr;
    return &_xTimers[id - 1];
}
} // namespace

unsigned int QelResetTimes(int /*id*/)
{
    std::lock_guard<std::mutex> hold(_xTimersLock);
    unsigned int slot = 0;
    while (slot < _nTimerCount && _xTimers[slot].used)
        ++slot;
    if (slot == _nTimerCount)
    {
        unsigned int grown = _nTimerCount ? _nTimerCount * 2 : 8;
        void* table = std::realloc(_xTimers, sizeof(Timer) * grown);
        // A failed realloc keeps the old block, so running timers survive.
        if (!table)
            return 0;
        _xTimers = static_cast<Timer*>(table);
        // realloc leaves the added entries unset, so they are cleared before the count admits
        // them.
        for (unsigned int i = _nTimerCount; i < grown; ++i)
            _xTimers[i].used = false;
        _nTimerCount = grown;
    }
    Timer& t = _xTimers[slot];
    t.used = true;
    // Sums the time of all threads, so it can outrun elapsed time.
    t.cpuStart = _now(CLOCK_PROCESS_CPUTIME_ID);
    t.elapsedStart = _now(CLOCK_MONOTONIC);
    return slot + 1;
}

int QelGetTimes(unsigned int id, int& cpuMilliseconds, int& elapsedMilliseconds)
{
    long long cpuStart = 0;
    long long elapsedStart = 0;
    {
        std::lock_guard<std::mutex> hold(_xTimersLock);
        Timer* t = _find(id);
        if (!t)
            return 1;
        cpuStart = t->cpuStart;
        elapsedStart = t->elapsedStart;
    }
    cpuMilliseconds = _toMilliseconds(_now(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
    elapsedMilliseconds = _toMilliseconds(_now(CLOCK_MONOTONIC) - elapsedStart);
    return 0;
}

int QelReleaseTimes(unsigned int id)
{
    std::lock_guard<std::mutex> hold(_xTimersLock);
    Timer* t = _find(id);
    if (!t)
        return 1;
    // The next reset takes the lowest free slot, so this id may then name another timer.
    t->used = false;
    return 0;
}

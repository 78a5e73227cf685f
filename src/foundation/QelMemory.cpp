#include <TarvelModel/QelMemory.h>

#include "QelMemoryInternal.h"

#include <cstdlib>

namespace
{
// Per thread: a test's simulated failures never reach another thread.
thread_local int _nFailuresToSimulate = 0;
} // namespace

void QelMemFailNext(int count)
{
    _nFailuresToSimulate = count > 0 ? count : 0;
}

void* QelMemAlloc(std::size_t size)
{
    if (_nFailuresToSimulate > 0)
    {
        --_nFailuresToSimulate;
        return nullptr;
    }
    // A zero-byte request still answers a block that QelMemFree accepts.
    return std::malloc(size == 0 ? 1 : size);
}

void QelMemFree(void* block)
{
    std::free(block);
}

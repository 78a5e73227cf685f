// libFuzzer target of the public API: each input is a sequence of choices
// that drives the random-operation stress of the test suite (create, move,
// cut, replace, link and delete nodes, transactions, OIDs, saves, loads and
// the facade), with the trees' invariants checked after every step. A broken
// invariant is written to standard error and ends the run.

#include "../tests/support/TarvelStress.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    TarvelStress::ByteSource source(data, size);
    std::string failure;
    {
        TarvelStress::Driver driver(source);
        failure = driver.Run(4000);
    }
    if (!failure.empty())
    {
        std::fprintf(stderr, "fuzz_operations: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}

// The random-operation stress: for each seed a few thousand operations of
// the public API over a few trees, with the trees' invariants checked after
// every step. The test command runs a few hundred seeds; TARVEL_STRESS_SEEDS
// asks for more (TARVEL_STRESS_FIRST_SEED moves the start).

#include "TarvelStress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

const unsigned long cStepsPerSeed = 2000;
const int cBlocks = 8;
const int cSeedsPerBlock = 40;

unsigned long Environment(const char* name, unsigned long otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : otherwise;
}

class RandomOperations : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(RandomOperations, EveryStepKeepsTheTreesSound)
{
    // Seeds are dealt round the blocks, so that ctest runs them side by side.
    const unsigned long seeds = Environment("TARVEL_STRESS_SEEDS", cBlocks * cSeedsPerBlock);
    const unsigned long first = Environment("TARVEL_STRESS_FIRST_SEED", 1);
    for (unsigned long seed = first + static_cast<unsigned long>(GetParam()); seed < first + seeds; seed += cBlocks)
    {
        TarvelStress::SeededSource source(seed, cStepsPerSeed * 64);
        std::string failure;
        {
            TarvelStress::Driver driver(source);
            failure = driver.Run(cStepsPerSeed);
        }
        ASSERT_EQ("", failure) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(SeedBlocks, RandomOperations, ::testing::Range(0, cBlocks));

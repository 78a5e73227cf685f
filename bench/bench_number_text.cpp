// The text of float values, 1,000,000 per iteration, against snprintf("%g")
// on the same values as the baseline:
// - Exact: values whose six digits read back (quarters below 5000, the
//   common case of counts and measures), written as "%g" writes them;
// - Long: values that need more digits (sevenths, sixteen or seventeen
//   digits), which "%g" would cut to six;
// - Mixed: one value in ten needing more digits.
// Compare items_per_second of each with BM_PrintfBaseline.

#include "TarvelStreamText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{

constexpr int cValues = 1000000;

std::vector<double> Values(int longEvery)
{
    std::vector<double> values;
    values.reserve(cValues);
    for (int i = 0; i < cValues; ++i)
        values.push_back(longEvery != 0 && i % longEvery == 0 ? (i - 500000) / 7.0 : (i % 40000 - 20000) * 0.25);
    return values;
}

void Run(benchmark::State& state, const std::vector<double>& values)
{
    char text[TarvelStreamText::cNumberRoom];
    for (auto _ : state)
    {
        unsigned int total = 0;
        for (const double value : values)
            total += TarvelStreamText::FormatDouble(value, text);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(values.size()));
}

void BM_PrintfBaseline(benchmark::State& state)
{
    const std::vector<double> values = Values(0);
    char text[64];
    for (auto _ : state)
    {
        int total = 0;
        for (const double value : values)
            total += std::snprintf(text, sizeof text, "%g", value);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(values.size()));
}

void BM_FormatExact(benchmark::State& state)
{
    Run(state, Values(0));
}

void BM_FormatLong(benchmark::State& state)
{
    Run(state, Values(1));
}

void BM_FormatMixed(benchmark::State& state)
{
    Run(state, Values(10));
}

} // namespace

BENCHMARK(BM_PrintfBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatMixed)->Unit(benchmark::kMillisecond);

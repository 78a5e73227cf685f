// tarvel-report html --max-rows 10000 against a bare client's load of the
// same report, on the XML report of bench_load (each object with one float
// attribute, every tenth with a notification, under one execution; mask 30)
// at 100,000 and 1,000,000 objects:
//   BM_HtmlAgainstLoad/N   clients/bare_load (LoadFromFile into a fresh root,
//                          then the model deleted) and the html command in
//                          turn, a pair per iteration
// Each run is a process of its own, so that its peak resident set (from
// wait4) is its own; times are wall times from start to exit. Counters:
// load_ms, html_ms, html_over_load (time ratio), load_peak_mb, html_peak_mb,
// peak_over_load (ratio of the peak resident sets). The load grows linearly
// with the objects in time and memory; html grows linearly in time and its
// memory stays bounded by the rows the page shows.
//
//   bench_tool_html --benchmark_filter=BM_HtmlAgainstLoad

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include "bench_process.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Built without the tool, the benchmark says so instead of running.
#if !defined(TARVEL_REPORT_TOOL) || !defined(TARVEL_BARE_LOAD_CLIENT)
#undef TARVEL_REPORT_TOOL
#undef TARVEL_BARE_LOAD_CLIENT
#define TARVEL_REPORT_TOOL ""
#define TARVEL_BARE_LOAD_CLIENT ""
#endif
#ifndef TARVEL_SOURCE_DIR
#define TARVEL_SOURCE_DIR ""
#endif

namespace
{
std::string TempPath(const std::string& name)
{
    return BenchTempPath("tarvel_bench_html_", "_" + name);
}

// The report of objects objects, written once per process in a child so
// that this process stays small; "" when it could not be written.
const std::string& ReportFile(int objects)
{
    static std::map<int, std::string> paths;
    auto found = paths.find(objects);
    if (found != paths.end())
        return found->second;
    const std::string path = WriteBenchReportInChild(TempPath(std::to_string(objects) + ".xml"), objects, 1);
    if (!path.empty() && paths.empty())
        std::atexit([] {
            for (const auto& entry : paths)
                std::remove(entry.second.c_str());
            std::remove(TempPath("page.html").c_str());
        });
    return paths[objects] = path;
}

void BM_HtmlAgainstLoad(benchmark::State& state)
{
    if (!*TARVEL_REPORT_TOOL)
    {
        state.SkipWithError("built without the report tool (TARVEL_BUILD_TOOLS)");
        return;
    }
    // The sheet of the source tree, as the tests use it.
    setenv("QelInstallPath", TARVEL_SOURCE_DIR, 0);
    const int objects = static_cast<int>(state.range(0));
    const std::string& path = ReportFile(objects);
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    const std::string page = TempPath("page.html");
    const PairTotals totals = RunPairs(state, TARVEL_BARE_LOAD_CLIENT, {path}, TARVEL_REPORT_TOOL,
                                       {"html", path, "-o", page, "--max-rows", "10000", "--quiet"});
    if (!totals.ok)
        return;
    const double load = totals.baseSeconds, html = totals.measuredSeconds;
    const double loadPeak = totals.basePeakMiB, htmlPeak = totals.measuredPeakMiB;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["objects"] = objects;
    state.counters["load_ms"] = 1000 * load / iterations;
    state.counters["html_ms"] = 1000 * html / iterations;
    state.counters["html_over_load"] = html / load;
    state.counters["load_peak_mb"] = loadPeak;
    state.counters["html_peak_mb"] = htmlPeak;
    state.counters["peak_over_load"] = htmlPeak / loadPeak;
}
BENCHMARK(BM_HtmlAgainstLoad)->Arg(100000)->Arg(1000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

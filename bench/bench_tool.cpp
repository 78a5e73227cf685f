// The report tool against a bare client, on the 1,000,000-object XML report
// of bench_load (each object with one float attribute, every tenth with a
// notification, under one execution; mask 30):
//   BM_BareLoad            clients/bare_load: a client that loads the report
//                          with LoadFromFile into a fresh root and deletes the
//                          model
//   BM_ToolSummary         tarvel-report summary REPORT --quiet
//   BM_SummaryAgainstLoad  the two in turn, with their ratios
//   BM_ValidateSchemaAgainstValidate/1 and /2
//                          tarvel-report validate REPORT --schema against
//                          tarvel-report validate REPORT, in turn, on the
//                          XML (1) and the JSON (2) form of the report
// Both are programs linking the shared library, each iteration a process of
// its own, so that its peak resident set (peak_rss_mb, from wait4) is its
// own; the time is the wall time from start to exit. Both grow linearly with
// the number of objects.
//
//   bench_tool --benchmark_filter=BM_SummaryAgainstLoad
//   bench_tool --benchmark_filter=BM_ValidateSchemaAgainstValidate

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include "bench_process.h"

#include <string>
#include <vector>

// Built without the tool, the benchmarks say so instead of running.
#if !defined(TARVEL_REPORT_TOOL) || !defined(TARVEL_BARE_LOAD_CLIENT)
#undef TARVEL_REPORT_TOOL
#undef TARVEL_BARE_LOAD_CLIENT
#define TARVEL_REPORT_TOOL ""
#define TARVEL_BARE_LOAD_CLIENT ""
#endif

namespace
{
constexpr int cObjects = 1000000;

// The report, written once per process in a child so that this process
// stays small: a forked child starts with its parent's resident pages.
const std::string& ReportFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = WriteBenchReportInChild(BenchTempPath("tarvel_bench_tool_", ".xml"), cObjects, 1);
    if (!path.empty())
        std::atexit([] { std::remove(ReportFile().c_str()); });
    return path;
}

// The same report in the JSON form.
const std::string& JsonReportFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = WriteBenchReportInChild(BenchTempPath("tarvel_bench_tool_", ".json"), cObjects, 2);
    if (!path.empty())
        std::atexit([] { std::remove(JsonReportFile().c_str()); });
    return path;
}

void Report(benchmark::State& state, const std::vector<ProcessRun>& runs)
{
    double peak = 0;
    for (const ProcessRun& run : runs)
        peak = run.peakMiB > peak ? run.peakMiB : peak;
    state.counters["peak_rss_mb"] = peak;
    state.counters["objects"] = cObjects;
}

// Runs program with args once per iteration.
void RunIterations(benchmark::State& state, const char* program, const std::vector<std::string>& args)
{
    if (!*program)
    {
        state.SkipWithError("built without the report tool (TARVEL_BUILD_TOOLS)");
        return;
    }
    std::vector<ProcessRun> runs;
    for (auto _ : state)
    {
        const ProcessRun run = RunProgram(program, args);
        if (!run.ok)
            state.SkipWithError("the program failed");
        state.SetIterationTime(run.seconds);
        runs.push_back(run);
    }
    Report(state, runs);
}

void BM_BareLoad(benchmark::State& state)
{
    const std::string& path = ReportFile();
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    RunIterations(state, TARVEL_BARE_LOAD_CLIENT, {path});
}
BENCHMARK(BM_BareLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolSummary(benchmark::State& state)
{
    const std::string& path = ReportFile();
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    RunIterations(state, TARVEL_REPORT_TOOL, {"summary", path, "--quiet"});
}
BENCHMARK(BM_ToolSummary)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two in turn, a pair per iteration, so that a machine whose load drifts
// weighs on both alike: summary_over_load is the summary's total time over
// the load's, peak_over_load the ratio of their peak resident sets.
void BM_SummaryAgainstLoad(benchmark::State& state)
{
    const std::string& path = ReportFile();
    if (path.empty() || !*TARVEL_REPORT_TOOL)
    {
        state.SkipWithError(path.empty() ? "the report could not be written" : "built without the report tool");
        return;
    }
    const PairTotals totals =
        RunPairs(state, TARVEL_BARE_LOAD_CLIENT, {path}, TARVEL_REPORT_TOOL, {"summary", path, "--quiet"});
    if (!totals.ok)
        return;
    const double load = totals.baseSeconds, summary = totals.measuredSeconds;
    const double loadPeak = totals.basePeakMiB, summaryPeak = totals.measuredPeakMiB;
    state.counters["load_ms"] = 1000 * load / static_cast<double>(state.iterations());
    state.counters["summary_ms"] = 1000 * summary / static_cast<double>(state.iterations());
    state.counters["summary_over_load"] = summary / load;
    state.counters["peak_over_load"] = summaryPeak / loadPeak;
    state.counters["objects"] = cObjects;
}
BENCHMARK(BM_SummaryAgainstLoad)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The schema check against the load of validate, in turn, a pair per
// iteration: schema_over_validate is the total time of validate --schema over
// that of validate, peak_over_validate the ratio of their peak resident sets.
// The schema check streams the report (its memory does not grow with it); the
// load builds the model.
void BM_ValidateSchemaAgainstValidate(benchmark::State& state)
{
    const std::string& path = state.range(0) == 2 ? JsonReportFile() : ReportFile();
    if (path.empty() || !*TARVEL_REPORT_TOOL)
    {
        state.SkipWithError(path.empty() ? "the report could not be written" : "built without the report tool");
        return;
    }
    const PairTotals totals = RunPairs(state, TARVEL_REPORT_TOOL, {"validate", path, "--quiet"}, TARVEL_REPORT_TOOL,
                                       {"validate", path, "--schema", "--quiet"});
    if (!totals.ok)
        return;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["validate_ms"] = 1000 * totals.baseSeconds / iterations;
    state.counters["schema_ms"] = 1000 * totals.measuredSeconds / iterations;
    state.counters["schema_over_validate"] = totals.measuredSeconds / totals.baseSeconds;
    state.counters["validate_peak_mb"] = totals.basePeakMiB;
    state.counters["schema_peak_mb"] = totals.measuredPeakMiB;
    state.counters["peak_over_validate"] = totals.measuredPeakMiB / totals.basePeakMiB;
    state.counters["objects"] = cObjects;
}
BENCHMARK(BM_ValidateSchemaAgainstValidate)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

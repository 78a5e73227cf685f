// The report tool against a bare client, on the 1,000,000-object XML report
// of bench_load (each object with one float attribute, every tenth with a
// notification, under one execution; mask 30):
//   BM_BareLoad            clients/bare_load: a client that loads the report
//                          with LoadFromFile into a fresh root and deletes the
//                          model
//   BM_ToolSummary         tarvel-report summary REPORT --quiet
//   BM_SummaryAgainstLoad  the two in turn, with their ratios
// Both are programs linking the shared library, each iteration a process of
// its own, so that its peak resident set (peak_rss_mb, from wait4) is its
// own; the time is the wall time from start to exit. Both grow linearly with
// the number of objects.
//
//   bench_tool --benchmark_filter=BM_SummaryAgainstLoad

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
constexpr int cMask = 2 | 4 | 8 | 16;

int WriteReport(const std::string& path)
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Import");
    execution->SetStatus(2);
    TarvelSet* objects = new TarvelSet(execution);
    objects->SetName("ObjectSet");
    FillReportObjects(objects, cObjects);
    const int result = root->SaveStreamAsFile(QelUnicodeString(path.c_str()), cMask, QelUnicodeString(), 1);
    root->Delete();
    return result;
}

// The report, written once per process in a child so that this process
// stays small: a forked child starts with its parent's resident pages.
const std::string& ReportFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    const char* base = std::getenv("TMPDIR");
    path = std::string(base && *base ? base : "/tmp") + "/tarvel_bench_tool_" + std::to_string(getpid()) + ".xml";
    const pid_t child = fork();
    if (child == 0)
        _exit(WriteReport(path) == 0 ? 0 : 1);
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        path.clear();
    else
        std::atexit([] { std::remove(ReportFile().c_str()); });
    return path;
}

struct Run
{
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0;
};

// Waits for child; its exit status and peak resident set.
Run Wait(pid_t child, std::chrono::steady_clock::time_point start)
{
    Run run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

void Report(benchmark::State& state, const std::vector<Run>& runs)
{
    double peak = 0;
    for (const Run& run : runs)
        peak = run.peakMegabytes > peak ? run.peakMegabytes : peak;
    state.counters["peak_rss_mb"] = peak;
    state.counters["objects"] = cObjects;
}

// Runs program with args once, its output thrown away.
Run RunOnce(const char* program, const std::vector<std::string>& args)
{
    {
        std::vector<std::string> words = {program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        const int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return Run();
        return Wait(child, start);
    }
}

// Runs program with args once per iteration.
void RunIterations(benchmark::State& state, const char* program, const std::vector<std::string>& args)
{
    if (!*program)
    {
        state.SkipWithError("built without the report tool (TARVEL_BUILD_TOOLS)");
        return;
    }
    std::vector<Run> runs;
    for (auto _ : state)
    {
        const Run run = RunOnce(program, args);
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
    double load = 0, summary = 0, loadPeak = 0, summaryPeak = 0;
    for (auto _ : state)
    {
        const Run bare = RunOnce(TARVEL_BARE_LOAD_CLIENT, {path});
        const Run tool = RunOnce(TARVEL_REPORT_TOOL, {"summary", path, "--quiet"});
        if (!bare.ok || !tool.ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        load += bare.seconds;
        summary += tool.seconds;
        loadPeak = bare.peakMegabytes > loadPeak ? bare.peakMegabytes : loadPeak;
        summaryPeak = tool.peakMegabytes > summaryPeak ? tool.peakMegabytes : summaryPeak;
        state.SetIterationTime(bare.seconds + tool.seconds);
    }
    state.counters["load_ms"] = 1000 * load / static_cast<double>(state.iterations());
    state.counters["summary_ms"] = 1000 * summary / static_cast<double>(state.iterations());
    state.counters["summary_over_load"] = summary / load;
    state.counters["peak_over_load"] = summaryPeak / loadPeak;
    state.counters["objects"] = cObjects;
}
BENCHMARK(BM_SummaryAgainstLoad)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

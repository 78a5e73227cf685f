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

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
constexpr int cMask = 2 | 4 | 8 | 16;

int WriteReport(const std::string& path, int objects)
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Import");
    execution->SetStatus(2);
    TarvelSet* set = new TarvelSet(execution);
    set->SetName("ObjectSet");
    FillReportObjects(set, objects);
    const int result = root->SaveStreamAsFile(QelUnicodeString(path.c_str()), cMask, QelUnicodeString(), 1);
    root->Delete();
    return result;
}

std::string TempPath(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tarvel_bench_html_" + std::to_string(getpid()) + "_" +
           name;
}

// The report of objects objects, written once per process in a child so
// that this process stays small; "" when it could not be written.
const std::string& ReportFile(int objects)
{
    static std::map<int, std::string> paths;
    auto found = paths.find(objects);
    if (found != paths.end())
        return found->second;
    std::string path = TempPath(std::to_string(objects) + ".xml");
    const pid_t child = fork();
    if (child == 0)
        _exit(WriteReport(path, objects) == 0 ? 0 : 1);
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        path.clear();
    else if (paths.empty())
        std::atexit([] {
            for (const auto& entry : paths)
                std::remove(entry.second.c_str());
            std::remove(TempPath("page.html").c_str());
        });
    return paths[objects] = path;
}

struct Run
{
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0;
};

// Runs program with args once, its standard output thrown away; its exit
// status, wall time and peak resident set.
Run RunOnce(const char* program, const std::vector<std::string>& args)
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
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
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
    double load = 0, html = 0, loadPeak = 0, htmlPeak = 0;
    for (auto _ : state)
    {
        const Run bare = RunOnce(TARVEL_BARE_LOAD_CLIENT, {path});
        const Run tool = RunOnce(TARVEL_REPORT_TOOL, {"html", path, "-o", page, "--max-rows", "10000", "--quiet"});
        if (!bare.ok || !tool.ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        load += bare.seconds;
        html += tool.seconds;
        loadPeak = bare.peakMegabytes > loadPeak ? bare.peakMegabytes : loadPeak;
        htmlPeak = tool.peakMegabytes > htmlPeak ? tool.peakMegabytes : htmlPeak;
        state.SetIterationTime(bare.seconds + tool.seconds);
    }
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

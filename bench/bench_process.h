#ifndef TARVEL_BENCH_PROCESS_H
#define TARVEL_BENCH_PROCESS_H

// Pieces shared by the benchmarks that measure whole processes: the measured
// report written by the library in a child process (so that the measuring
// process stays small and fresh), temporary paths, and programs or work run
// as processes of their own with their wall time and peak resident set.

#include <TarvelModel/TarvelModel.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The mask the measured reports are written with.
constexpr int cBenchReportMask = 2 | 4 | 8 | 16;

// A path in $TMPDIR (or /tmp): prefix, this process's id, then suffix, so
// that benchmarks running side by side do not share files.
inline std::string BenchTempPath(const std::string& prefix, const std::string& suffix)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/" + prefix + std::to_string(getpid()) + suffix;
}

// The measured report at path: count objects (see FillReportObjects) in a
// set under one execution named executionName, written in format (1 XML,
// 2 JSON); 0 when written.
inline int WriteBenchReport(const std::string& path, int count, int format,
                            const std::string& executionName = "Import")
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName(QelUnicodeString(executionName.c_str()));
    execution->SetStatus(2);
    TarvelSet* objects = new TarvelSet(execution);
    objects->SetName("ObjectSet");
    FillReportObjects(objects, count);
    const int result =
        root->SaveStreamAsFile(QelUnicodeString(path.c_str()), cBenchReportMask, QelUnicodeString(), format);
    root->Delete();
    return result;
}

// What a finished child process took.
struct ProcessRun
{
    bool ok = false;
    int exitStatus = -1;   // the exit status, -1 when the process did not exit
    double seconds = 0;
    double peakMiB = 0;
};

// Waits for child, started at start; its exit status, wall time and peak
// resident set (from wait4).
inline ProcessRun WaitForChild(pid_t child, std::chrono::steady_clock::time_point start)
{
    ProcessRun run;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child)
    {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.ok = run.exitStatus == 0;
        run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    return run;
}

// Work (returning true on success) done in a child process of its own, so
// that its memory is its own and starts fresh, as in a program that does
// this first thing.
template <class Work>
ProcessRun RunInChild(Work work)
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    return WaitForChild(child, start);
}

// Writes the measured report at path in a child process; path, or "" when
// it could not be written.
inline std::string WriteBenchReportInChild(const std::string& path, int count, int format)
{
    return RunInChild([&] { return WriteBenchReport(path, count, format) == 0; }).ok ? path : std::string();
}

// Runs program with args once; its standard output thrown away when
// discardOutput is set.
inline ProcessRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             bool discardOutput = true)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (discardOutput)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return ProcessRun();
    return WaitForChild(child, start);
}

// Totals of a baseline program and a measured one run in turn, a pair per
// iteration, so that a machine whose load drifts weighs on both alike.
struct PairTotals
{
    bool ok = false;
    double baseSeconds = 0;
    double measuredSeconds = 0;
    double basePeakMiB = 0;
    double measuredPeakMiB = 0;
};

// Runs base and measured in turn once per iteration, each iteration's time
// their sum; on a failed run the benchmark is skipped and ok stays false.
inline PairTotals RunPairs(benchmark::State& state, const std::string& base, const std::vector<std::string>& baseArgs,
                           const std::string& measured, const std::vector<std::string>& measuredArgs)
{
    PairTotals totals;
    for (auto _ : state)
    {
        const ProcessRun first = RunProgram(base, baseArgs);
        const ProcessRun second = RunProgram(measured, measuredArgs);
        if (!first.ok || !second.ok)
        {
            state.SkipWithError("a run failed");
            return totals;
        }
        totals.baseSeconds += first.seconds;
        totals.measuredSeconds += second.seconds;
        totals.basePeakMiB = first.peakMiB > totals.basePeakMiB ? first.peakMiB : totals.basePeakMiB;
        totals.measuredPeakMiB = second.peakMiB > totals.measuredPeakMiB ? second.peakMiB : totals.measuredPeakMiB;
        state.SetIterationTime(first.seconds + second.seconds);
    }
    totals.ok = true;
    return totals;
}

#endif

// tarvel-report html and history against a bare client's load of the same
// reports, on the XML reports of bench_load (each object with one float
// attribute, every tenth with a warning, under one execution; mask 30):
//   BM_HtmlAgainstLoad/N/R     clients/bare_load (LoadFromFile into a fresh
//                              root, then the model deleted) and
//                              html --max-rows R (10000, the default, or 0:
//                              every row, which the default --max-bytes
//                              refuses for the larger reports) in turn, a
//                              pair per iteration, at N objects
//   BM_HtmlUnbounded/N         html --max-rows 0 --max-bytes 0 alone: the
//                              whole page, with its size (page_mb) and the
//                              cost per megabyte of page
//   BM_XsltprocGroupAgainstLoad/N
//                              xsltproc with the installed sheet over a
//                              report of N objects, each with one warning
//                              of the same code (one problem group of N
//                              notifications, grouped by the sheet itself),
//                              against the bare load of the same report
//   BM_HistoryAgainstLoads     history over 100 reports of 10,000 objects
//                              against loading them one after the other in
//                              one process
// Each run is a process of its own, so that its peak resident set (from
// wait4) is its own; times are wall times from start to exit. Counters:
// load_ms, html_ms (history_ms), html_over_load (time ratio), load_peak_mb,
// html_peak_mb, peak_over_load (ratio of the peak resident sets), refused (1
// when html refused the page with exit status 2, as --max-bytes asks). The
// load grows linearly with the objects in time and memory; html with the
// default rows grows linearly in time and its memory beyond the load stays
// bounded by the rows the page shows; a refused page costs the load and the
// census beside it.
//
//   bench_tool_html --benchmark_filter=BM_HtmlAgainstLoad
//   bench_tool_html --benchmark_filter=BM_HistoryAgainstLoads

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include "bench_process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
constexpr int cSeriesReports = 100;
constexpr int cSeriesObjects = 10000;

std::string TempPath(const std::string& name)
{
    return BenchTempPath("tarvel_bench_html_", "_" + name);
}

std::vector<std::string>& Written()
{
    static std::vector<std::string> files;
    return files;
}

void RemoveWritten()
{
    for (const std::string& file : Written())
        std::remove(file.c_str());
    std::remove(TempPath("page.html").c_str());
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
    if (!path.empty())
    {
        if (Written().empty())
            std::atexit(RemoveWritten);
        Written().push_back(path);
    }
    return paths[objects] = path;
}

bool Ready(benchmark::State& state)
{
    if (!*TARVEL_REPORT_TOOL)
    {
        state.SkipWithError("built without the report tool (TARVEL_BUILD_TOOLS)");
        return false;
    }
    // The sheet of the source tree, as the tests use it.
    setenv("QelInstallPath", TARVEL_SOURCE_DIR, 0);
    return true;
}

void BM_HtmlAgainstLoad(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const int objects = static_cast<int>(state.range(0));
    const std::string rows = std::to_string(state.range(1));
    const std::string& path = ReportFile(objects);
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    const std::string page = TempPath("page.html");
    double load = 0, html = 0, loadPeak = 0, htmlPeak = 0;
    bool refused = false;
    for (auto _ : state)
    {
        const ProcessRun base = RunProgram(TARVEL_BARE_LOAD_CLIENT, {path});
        const ProcessRun run = RunProgram(TARVEL_REPORT_TOOL, {"html", path, "-o", page, "--max-rows", rows, "--quiet"});
        // A page the default --max-bytes refuses ends with status 2.
        if (!base.ok || !(run.ok || run.exitStatus == 2))
        {
            state.SkipWithError("a run failed");
            return;
        }
        refused = run.exitStatus == 2;
        load += base.seconds;
        html += run.seconds;
        loadPeak = base.peakMiB > loadPeak ? base.peakMiB : loadPeak;
        htmlPeak = run.peakMiB > htmlPeak ? run.peakMiB : htmlPeak;
        state.SetIterationTime(base.seconds + run.seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["objects"] = objects;
    state.counters["load_ms"] = 1000 * load / iterations;
    state.counters["html_ms"] = 1000 * html / iterations;
    state.counters["html_over_load"] = html / load;
    state.counters["load_peak_mb"] = loadPeak;
    state.counters["html_peak_mb"] = htmlPeak;
    state.counters["peak_over_load"] = htmlPeak / loadPeak;
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_HtmlAgainstLoad)
    ->Args({100000, 10000})
    ->Args({100000, 0})
    ->Args({1000000, 10000})
    ->Args({1000000, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole page, without a limit: where the time of the unbounded case
// goes grows with the page, about linearly.
void BM_HtmlUnbounded(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const int objects = static_cast<int>(state.range(0));
    const std::string& path = ReportFile(objects);
    if (path.empty())
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    const std::string page = TempPath("page.html");
    double seconds = 0, peak = 0;
    for (auto _ : state)
    {
        const ProcessRun run =
            RunProgram(TARVEL_REPORT_TOOL, {"html", path, "-o", page, "--max-rows", "0", "--max-bytes", "0", "--quiet"});
        if (!run.ok)
        {
            state.SkipWithError("html failed");
            return;
        }
        seconds += run.seconds;
        peak = run.peakMiB > peak ? run.peakMiB : peak;
        state.SetIterationTime(run.seconds);
    }
    std::error_code ignored;
    const double pageMiB = static_cast<double>(std::filesystem::file_size(page, ignored)) / (1024.0 * 1024.0);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["objects"] = objects;
    state.counters["html_ms"] = 1000 * seconds / iterations;
    state.counters["html_peak_mb"] = peak;
    state.counters["page_mb"] = pageMiB;
    state.counters["ms_per_page_mb"] = 1000 * seconds / iterations / pageMiB;
    state.counters["peak_mb_per_page_mb"] = peak / pageMiB;
}
BENCHMARK(BM_HtmlUnbounded)->Arg(50000)->Arg(100000)->Arg(200000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// A report of objects objects under one execution, each with the same
// warning: one problem group of that many notifications.
bool WriteOneGroupReport(const std::string& path, int objects)
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Import");
    TarvelSet* set = new TarvelSet(execution);
    set->SetName("ObjectSet");
    for (int i = 0; i < objects; ++i)
    {
        TarvelObject* object = new TarvelObject(set);
        char text[32];
        std::snprintf(text, sizeof text, "Part%07d", i);
        object->SetName(QelUnicodeString(text));
        (new TarvelNotification(object))->SetNotification(8, QelUnicodeString("W001"), QelUnicodeString("Weight rounded"));
    }
    const int result = root->SaveStreamAsFile(QelUnicodeString(path.c_str()), cBenchReportMask, QelUnicodeString(), 1);
    root->Delete();
    return result == 0;
}

void BM_XsltprocGroupAgainstLoad(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const int objects = static_cast<int>(state.range(0));
    const std::string path = TempPath("group" + std::to_string(objects) + ".xml");
    if (!RunInChild([&] { return WriteOneGroupReport(path, objects); }).ok)
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    if (Written().empty())
        std::atexit(RemoveWritten);
    Written().push_back(path);
    const std::string sheet = std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl";
    double load = 0, xslt = 0, loadPeak = 0, xsltPeak = 0;
    for (auto _ : state)
    {
        const ProcessRun base = RunProgram(TARVEL_BARE_LOAD_CLIENT, {path});
        const ProcessRun run =
            RunProgram("/usr/bin/xsltproc", {"--novalid", "--nonet", "-o", TempPath("page.html"), sheet, path});
        if (!base.ok || !run.ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        load += base.seconds;
        xslt += run.seconds;
        loadPeak = base.peakMiB > loadPeak ? base.peakMiB : loadPeak;
        xsltPeak = run.peakMiB > xsltPeak ? run.peakMiB : xsltPeak;
        state.SetIterationTime(base.seconds + run.seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["notifications"] = objects;
    state.counters["load_ms"] = 1000 * load / iterations;
    state.counters["xsltproc_ms"] = 1000 * xslt / iterations;
    state.counters["xsltproc_over_load"] = xslt / load;
    state.counters["load_peak_mb"] = loadPeak;
    state.counters["xsltproc_peak_mb"] = xsltPeak;
    state.counters["peak_over_load"] = xsltPeak / loadPeak;
}
BENCHMARK(BM_XsltprocGroupAgainstLoad)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare client of the series: loads each report into a fresh model and
// deletes it before the next, in one process.
ProcessRun LoadOneAfterTheOther(const std::vector<std::string>& reports)
{
    return RunInChild([&reports] {
        for (const std::string& report : reports)
        {
            TarvelNode* root = new TarvelNode(2, nullptr);
            const int loaded = root->LoadFromFile(QelUnicodeString(report.c_str()), 1);
            root->Delete();
            if (loaded != 0)
                return false;
        }
        return true;
    });
}

void BM_HistoryAgainstLoads(benchmark::State& state)
{
    if (!Ready(state))
        return;
    std::vector<std::string> reports;
    for (int i = 0; i < cSeriesReports; ++i)
        reports.push_back(TempPath("series" + std::to_string(i) + ".xml"));
    if (!RunInChild([&reports] {
            for (const std::string& report : reports)
                if (WriteBenchReport(report, cSeriesObjects, 1) != 0)
                    return false;
            return true;
        }).ok)
    {
        state.SkipWithError("the reports could not be written");
        return;
    }
    if (Written().empty())
        std::atexit(RemoveWritten);
    Written().insert(Written().end(), reports.begin(), reports.end());
    std::vector<std::string> args = {"history", "-o", TempPath("page.html"), "--quiet"};
    args.insert(args.end(), reports.begin(), reports.end());
    double load = 0, history = 0, loadPeak = 0, historyPeak = 0;
    for (auto _ : state)
    {
        const ProcessRun base = LoadOneAfterTheOther(reports);
        const ProcessRun run = RunProgram(TARVEL_REPORT_TOOL, args);
        if (!base.ok || !run.ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        load += base.seconds;
        history += run.seconds;
        loadPeak = base.peakMiB > loadPeak ? base.peakMiB : loadPeak;
        historyPeak = run.peakMiB > historyPeak ? run.peakMiB : historyPeak;
        state.SetIterationTime(base.seconds + run.seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["reports"] = cSeriesReports;
    state.counters["objects_each"] = cSeriesObjects;
    state.counters["load_ms"] = 1000 * load / iterations;
    state.counters["history_ms"] = 1000 * history / iterations;
    state.counters["history_over_load"] = history / load;
    state.counters["load_peak_mb"] = loadPeak;
    state.counters["history_peak_mb"] = historyPeak;
    state.counters["peak_over_load"] = historyPeak / loadPeak;
}
BENCHMARK(BM_HistoryAgainstLoads)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

// tarvel-report export against loading the same reports in a bare client,
// both run as processes of their own in the same benchmark run, so that time
// and peak memory (the resident set's high-water mark) compare directly:
// - BM_ExportLargeReport: the 1,000,000-object report of bench_load (each
//   object with an OID and one float attribute, every tenth with a warning,
//   under one execution) exported once, against one load of it;
// - BM_ExportManyReports/jobs: 100 reports of 10,000 such objects exported
//   with --jobs 1 or 4, against loading the 100 one after the other in one
//   process.
// Each iteration runs the load and the export in turn three times and keeps
// the best time of each (the machine may be shared). Counters: load_s and
// export_s (wall seconds), time_ratio (export / load), load_peak_MiB,
// export_peak_MiB, peak_ratio, rows_per_s (rows written by the export per
// wall second).
//
//   bench_tool_export --benchmark_filter=BM_ExportLargeReport
//   bench_tool_export --benchmark_filter=BM_ExportManyReports
//
// The tool is found beside the benchmark's build folder
// (../tools/tarvel-report/tarvel-report), or at $TARVEL_REPORT_TOOL.

#include <TarvelModel/TarvelModel.h>

#include <benchmark/benchmark.h>

#include "bench_process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int cLargeObjects = 1000000;
constexpr int cManyReports = 100;
constexpr int cManyObjects = 10000;

std::string Folder()
{
    static std::string folder;
    if (folder.empty())
    {
        folder = BenchTempPath("tarvel_bench_export_", "");
        std::filesystem::create_directories(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
    }
    return folder;
}

std::string Tool()
{
    if (const char* tool = std::getenv("TARVEL_REPORT_TOOL"))
        return tool;
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path().parent_path() / "tools/tarvel-report/tarvel-report").string();
}

// The bare client: loads each report into a fresh model and deletes it
// before the next; the last one is left to the end of the process, as the
// export leaves each of its models.
ProcessRun Load(const std::vector<std::string>& reports)
{
    return RunInChild([&reports] {
        for (std::size_t i = 0; i < reports.size(); ++i)
        {
            TarvelNode* root = new TarvelNode(2, nullptr);
            const int loaded = root->LoadFromFile(QelUnicodeString(reports[i].c_str()), 1);
            if (loaded != 0)
                return false;
            if (i + 1 < reports.size())
                root->Delete();
        }
        return true;
    });
}

ProcessRun Export(const std::vector<std::string>& reports, const std::string& output, int jobs)
{
    std::error_code ignored;
    std::filesystem::remove_all(output, ignored);
    std::vector<std::string> args{"export", "--quiet", "-o", output, "--jobs", std::to_string(jobs)};
    args.insert(args.end(), reports.begin(), reports.end());
    return RunProgram(Tool(), args, false);
}

// Rows of every table of an export folder.
double Rows(const std::string& output)
{
    double rows = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output, ignored))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        char buffer[1 << 16];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            for (std::streamsize i = 0; i < in.gcount(); ++i)
                rows += buffer[i] == '\n';
    }
    return rows;
}

void Compare(benchmark::State& state, const std::vector<std::string>& reports, int jobs)
{
    const std::string output = Folder() + "/tables";
    for (auto _ : state)
    {
        ProcessRun load, exported;
        for (int round = 0; round < 3; ++round)
        {
            const ProcessRun loadRound = Load(reports);
            const ProcessRun exportRound = Export(reports, output, jobs);
            if (!loadRound.ok || !exportRound.ok)
            {
                state.SkipWithError(loadRound.ok ? "the export failed" : "the load failed");
                return;
            }
            if (round == 0 || loadRound.seconds < load.seconds)
                load = loadRound;
            if (round == 0 || exportRound.seconds < exported.seconds)
                exported = exportRound;
        }
        state.SetIterationTime(exported.seconds);
        const double rows = Rows(output);
        state.counters["load_s"] = load.seconds;
        state.counters["export_s"] = exported.seconds;
        state.counters["time_ratio"] = exported.seconds / load.seconds;
        state.counters["load_peak_MiB"] = load.peakMiB;
        state.counters["export_peak_MiB"] = exported.peakMiB;
        state.counters["peak_ratio"] = exported.peakMiB / load.peakMiB;
        state.counters["rows_per_s"] = rows / exported.seconds;
    }
}

void BM_ExportLargeReport(benchmark::State& state)
{
    const std::string report = Folder() + "/large.xml";
    if (!std::filesystem::exists(report) &&
        !RunInChild([&report] { return WriteBenchReport(report, cLargeObjects, 1) == 0; }).ok)
    {
        state.SkipWithError("the report could not be written");
        return;
    }
    Compare(state, {report}, 1);
}

void BM_ExportManyReports(benchmark::State& state)
{
    std::vector<std::string> reports;
    for (int i = 0; i < cManyReports; ++i)
        reports.push_back(Folder() + "/many" + std::to_string(i) + ".xml");
    if (!std::filesystem::exists(reports.back()) && !RunInChild([&reports] {
            for (std::size_t i = 0; i < reports.size(); ++i)
                if (WriteBenchReport(reports[i], cManyObjects, 1, "Import" + std::to_string(i)) != 0)
                    return false;
            return true;
        }).ok)
    {
        state.SkipWithError("the reports could not be written");
        return;
    }
    Compare(state, reports, static_cast<int>(state.range(0)));
}
} // namespace

BENCHMARK(BM_ExportLargeReport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExportManyReports)->ArgName("jobs")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// tarvel-report export: turns reports into newline-delimited JSON tables that
// analytic engines read directly (DuckDB, Spark, Trino, BigQuery), each
// report into files of its own.

#include "Commands.h"
#include "Common.h"
#include "ExportRows.h"
#include "Progress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarvel_report
{
namespace
{
struct ExportOptions
{
    std::vector<std::string> reports;
    std::string directory;
    int jobs = 1;
    bool quiet = false;
};

// Shows how many reports are done, on a terminal only.
class ReportCount
{
  public:
    ReportCount(std::size_t total, bool quiet) : _total(total), _shown(total > 1 && ProgressWatch::TerminalWanted(quiet))
    {
    }
    ~ReportCount()
    {
        if (_shown && _done > 0)
            std::fputc('\n', stderr);
    }
    void Done()
    {
        ++_done;
        if (_shown)
            std::fprintf(stderr, "\rtarvel-report: exported %zu of %zu reports", _done, _total);
    }

  private:
    std::size_t _total;
    bool _shown;
    std::size_t _done = 0;
};

// The worst outcome wins: an unwritten table is an I/O error (2), an
// unreadable report a failed report (1).
int StatusOf(int status, ExportOutcome outcome)
{
    if (outcome == kNotWritten)
        return cExitError;
    if (outcome == kUnreadable && status == cExitOk)
        return cExitNo;
    return status;
}

// A sanitizer build frees every model, so that its leak check covers the
// export; other builds leave the model of a child to the end of the child.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool cFreeInChild = true;
#else
constexpr bool cFreeInChild = false;
#endif

ExportOutcome ExportOne(const std::string& report, const std::string& directory, bool quiet, bool freeModel)
{
    std::string error;
    const ExportOutcome outcome = ExportReport(report, directory, quiet, freeModel, error);
    if (outcome != kExported)
        PrintError(report, error);
    return outcome;
}

// Exports the reports in up to jobs child processes at a time, one report per
// child: each loads its report alone, whatever its size, its memory goes
// back whole when it ends, and a report that brings a child down takes no
// other report with it.
int ExportInChildren(const ExportOptions& options, ReportCount& count)
{
    // Several children at once would draw their bars over each other.
    const bool quiet = options.quiet || options.jobs > 1;
    int status = cExitOk;
    std::map<pid_t, std::string> running;
    std::size_t next = 0;
    std::fflush(stdout);
    std::fflush(stderr);
    while (next < options.reports.size() || !running.empty())
    {
        while (next < options.reports.size() && running.size() < static_cast<std::size_t>(options.jobs))
        {
            const std::string& report = options.reports[next++];
            const pid_t child = fork();
            if (child == 0)
            {
                const int outcome = ExportOne(report, options.directory, quiet, cFreeInChild);
                std::fflush(stderr);
                if (cFreeInChild)
                    std::exit(outcome);
                _exit(outcome);
            }
            if (child < 0)
            {
                // No process to spare: this one does the work itself.
                status = StatusOf(status, ExportOne(report, options.directory, quiet, true));
                count.Done();
                continue;
            }
            running.emplace(child, report);
        }
        if (running.empty())
            continue;
        int childStatus = 0;
        const pid_t ended = waitpid(-1, &childStatus, 0);
        if (ended < 0)
            break;
        const auto found = running.find(ended);
        if (found == running.end())
            continue;
        if (WIFEXITED(childStatus) && WEXITSTATUS(childStatus) <= kNotWritten)
            status = StatusOf(status, static_cast<ExportOutcome>(WEXITSTATUS(childStatus)));
        else
        {
            PrintError(found->second, WIFSIGNALED(childStatus)
                                          ? std::string("the export stopped on signal ") +
                                                std::to_string(WTERMSIG(childStatus))
                                          : std::string("the export stopped"));
            status = StatusOf(status, kNotWritten);
        }
        running.erase(found);
        count.Done();
    }
    return status;
}

int RunExport(const ExportOptions& options)
{
    std::error_code failed;
    for (const char* table : kExportTables)
    {
        std::filesystem::create_directories(std::filesystem::path(options.directory) / table, failed);
        if (failed)
        {
            PrintError(options.directory, "cannot create the folder " + std::string(table) + ": " + failed.message());
            return cExitError;
        }
    }
    ReportCount count(options.reports.size(), options.quiet);
    return ExportInChildren(options, count);
}
} // namespace

void AddExportCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand(
        "export", "Turns reports into newline-delimited JSON tables (runs, engines, objects, notifications, "
                  "metrics), one file per report and table: DIRECTORY/<table>/<run_id>.ndjson.");
    command->add_option("REPORT", options->reports, "Report files to export")->required();
    command->add_option("-o,--output", options->directory, "Folder of the tables (made when missing)")->required();
    command->add_option("-j,--jobs", options->jobs, "Reports exported at the same time (default 1)")
        ->check(CLI::Range(1, 256));
    AddQuietOption(command, options->quiet);
    command->footer("Exit status: 0 every report exported, 1 a report could not be read (the others are "
                    "exported), 2 a usage or write error.\n"
                    "Example: tarvel-report export reports/*.xml -o tables --jobs 4");
    command->callback([options, &status]() { status = RunExport(*options); });
}
} // namespace tarvel_report

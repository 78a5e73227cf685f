// tarvel-report export: turns reports into newline-delimited JSON tables that
// analytic engines read directly (DuckDB, Spark, Trino, BigQuery), each
// report into files of its own.

#include "Commands.h"
#include "Common.h"
#include "ExportClaim.h"
#include "ExportRows.h"
#include "Progress.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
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

ExportOutcome ExportOne(const std::string& report, const std::string& directory, bool quiet,
                        std::unique_ptr<LoadedReport>& model)
{
    std::string error;
    const ExportOutcome outcome = ExportReport(report, directory, quiet, model, error);
    if (outcome != kExported)
        PrintError(report, error);
    return outcome;
}

// What a worker tells the parent about one report: its place in the list
// and its outcome. Written whole (a pipe takes small writes at once).
struct Finished
{
    std::uint32_t report;
    std::uint32_t outcome;
};

bool ReadWhole(int fd, void* into, std::size_t length)
{
    char* at = static_cast<char*>(into);
    while (length > 0)
    {
        const ssize_t got = read(fd, at, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteWhole(int fd, const void* from, std::size_t length)
{
    const char* at = static_cast<const char*>(from);
    while (length > 0)
    {
        const ssize_t put = write(fd, at, length);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        length -= static_cast<std::size_t>(put);
    }
    return true;
}

// A worker: takes the place of the next report from the queue until it is
// empty, exports it and says how it went. The model of a report goes before
// the next is loaded; the last one goes with the worker.
[[noreturn]] void Work(const ExportOptions& options, bool quiet, int queue, int done)
{
    std::unique_ptr<LoadedReport> model;
    std::uint32_t index = 0;
    while (ReadWhole(queue, &index, sizeof index) && index < options.reports.size())
    {
        model.reset();
        const ExportOutcome outcome = ExportOne(options.reports[index], options.directory, quiet, model);
        std::fflush(stderr);
        const Finished finished{index, static_cast<std::uint32_t>(outcome)};
        if (!WriteWhole(done, &finished, sizeof finished))
            break;
    }
    if (cFreeModels)
    {
        model.reset();
        std::exit(0);
    }
    model.release();
    _exit(0);
}

// Exports the reports in jobs worker processes, each taking one report at a
// time from a queue: a worker holds one model at a time, whatever the size
// of the report, its memory goes back whole when it ends, and a report that
// brings a worker down takes no other worker's report with it.
int ExportInWorkers(const ExportOptions& options, ReportCount& count)
{
    // Several workers at once would draw their bars over each other.
    const bool quiet = options.quiet || options.jobs > 1;
    // A worker that is gone closes its end of the queue: writing to it must
    // fail, not end this process.
    signal(SIGPIPE, SIG_IGN);
    const std::size_t total = options.reports.size();
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(options.jobs), total);
    int queue[2], done[2];
    if (pipe(queue) != 0)
        return -1;
    if (pipe(done) != 0)
    {
        close(queue[0]);
        close(queue[1]);
        return -1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<pid_t> started;
    for (std::size_t w = 0; w < workers; ++w)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            close(queue[1]);
            close(done[0]);
            Work(options, quiet, queue[0], done[1]);
        }
        if (child > 0)
            started.push_back(child);
    }
    close(queue[0]);
    close(done[1]);
    if (started.empty())
    {
        close(queue[1]);
        close(done[0]);
        return -1;
    }
    // The queue is filled from a thread of its own: a long list fills the
    // pipe before the workers have taken from it.
    auto feed = [&] {
        for (std::uint32_t i = 0; i < total; ++i)
            if (!WriteWhole(queue[1], &i, sizeof i))
                break;
        close(queue[1]);
    };
    std::thread feeder;
    try
    {
        feeder = std::thread(feed);
    }
    catch (const std::exception&)
    {
        // Without a thread the pipe holds some thousands of places: enough
        // but for very long lists.
        feed();
    }
    int status = cExitOk;
    std::vector<bool> finished(total, false);
    Finished message{};
    while (ReadWhole(done[0], &message, sizeof message))
    {
        if (message.report >= total || finished[message.report])
            continue;
        finished[message.report] = true;
        status = StatusOf(status, static_cast<ExportOutcome>(std::min<std::uint32_t>(message.outcome, kNotWritten)));
        count.Done();
    }
    close(done[0]);
    if (feeder.joinable())
        feeder.join();
    std::string stopped;
    for (const pid_t child : started)
    {
        int childStatus = 0;
        if (waitpid(child, &childStatus, 0) == child && WIFSIGNALED(childStatus))
            stopped = "the export stopped on signal " + std::to_string(WTERMSIG(childStatus));
    }
    // A report a worker took with it, or none could take.
    for (std::size_t i = 0; i < total; ++i)
        if (!finished[i])
        {
            PrintError(options.reports[i], stopped.empty() ? std::string("the export stopped") : stopped);
            status = StatusOf(status, kNotWritten);
        }
    return status;
}

int RunExport(const ExportOptions& options)
{
    // Errors name the folder as it was given, then its table folders.
    std::error_code failed;
    std::filesystem::create_directories(options.directory, failed);
    if (failed)
    {
        PrintError(options.directory, "cannot make the folder: " + failed.message());
        return cExitError;
    }
    for (const char* table : kExportTables)
    {
        const std::string folder = options.directory + "/" + table;
        std::filesystem::create_directories(folder, failed);
        if (failed)
        {
            PrintError(folder, "cannot make the folder: " + failed.message());
            return cExitError;
        }
    }
    FinishKilledExports(options.directory);
    ReportCount count(options.reports.size(), options.quiet);
    const int status = ExportInWorkers(options, count);
    if (status >= 0)
        return status;
    // No process to spare: this one does the work itself.
    int inProcess = cExitOk;
    for (const std::string& report : options.reports)
    {
        std::unique_ptr<LoadedReport> model;
        inProcess = StatusOf(inProcess, ExportOne(report, options.directory, options.quiet, model));
        count.Done();
    }
    return inProcess;
}
} // namespace

void AddExportCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand(
        "export", "Turns reports into newline-delimited JSON tables (runs, engines, objects, notifications, "
                  "metrics, notification_groups), one file per report and table: DIRECTORY/<table>/<run_id>.ndjson.");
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

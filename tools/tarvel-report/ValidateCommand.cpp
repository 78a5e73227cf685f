// tarvel-report validate: loads a report and says whether it is sound.

#include "Commands.h"
#include "Common.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tarvel_report
{
namespace
{
struct ValidateOptions
{
    std::string report;
    bool quiet = false;
};
} // namespace

void AddValidateCommand(CLI::App& app, int& status)
{
    // Shared with the callback, which runs during the parse, after this function has returned.
    auto options = std::make_shared<ValidateOptions>();
    CLI::App* command = app.add_subcommand("validate", "Check that a file loads as a report");
    command->footer("Prints \"ok: N nodes\", or the problem with its line and column on standard error.\n\n"
                    "Example:\n  tarvel-report validate run.xml\n\n"
                    "Exit status: 0 the report loads, 1 it does not, 2 the file cannot be read.");
    command->add_option("REPORT", options->report, "Report file (XML or JSON)")->required();
    AddQuietOption(command, options->quiet);
    command->callback([options, &status]() {
        // Declared outside the test because a failed load is still asked for its cause.
        LoadedReport report;
        if (!LoadReportOrSay(report, options->report, options->quiet))
        {
            // Separates a file that could not be read (2) from one that was read but does not load
            // as a report (1), so that scripts can tell a bad path from a bad report.
            status = report.Unreadable() ? cExitError : cExitNo;
            return;
        }
        std::printf("ok: %ld nodes\n", report.CountNodes());
        status = cExitOk;
    });
}
} // namespace tarvel_report

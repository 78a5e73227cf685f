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
int RunValidate(const ReportOptions& options)
{
    LoadedReport report;
    if (!LoadReportOrSay(report, options.report, options.quiet))
        return report.Unreadable() ? cExitError : cExitNo;
    std::printf("ok: %ld nodes\n", report.CountNodes());
    return cExitOk;
}
} // namespace

void AddValidateCommand(CLI::App& app, int& status)
{
    AddReportCommand(app, status, std::make_shared<ReportOptions>(), "validate", "Check that a file loads as a report",
                     "Prints \"ok: N nodes\", or the problem with its line and column on standard error.\n\n"
                     "Example:\n  tarvel-report validate run.xml\n\n"
                     "Exit status: 0 the report loads, 1 it does not, 2 the file cannot be read.",
                     RunValidate);
}
} // namespace tarvel_report

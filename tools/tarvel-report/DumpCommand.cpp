// tarvel-report dump: the model listing of a loaded report, as the report
// service prints it for the model of a running client.

#include "Commands.h"
#include "Common.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tarvel_report
{
namespace
{
int RunDump(const ReportOptions& options)
{
    // The service lists its own model: the report is loaded into it.
    if (TarvelReportService::InitTarvelModel() != 0 || !TarvelReportService::_xTarvelModelRoot)
    {
        PrintError(options.report, "cannot create a model");
        TarvelReportService::CloseTarvelModel();
        return cExitError;
    }
    // The root takes the name of the report's root element, so that a
    // document that is no report leaves it unnamed, as for any load.
    TarvelReportService::_xTarvelModelRoot->SetName(QelUnicodeString());
    std::string error;
    bool unreadable = false;
    if (!LoadReportInto(TarvelReportService::_xTarvelModelRoot, options.report, error, options.quiet, unreadable))
    {
        PrintError(options.report, error);
        TarvelReportService::CloseTarvelModel();
        return cExitError;
    }
    std::fflush(stdout);
    TarvelReportService::DumpTarvelModel();
    std::fflush(stdout);
    TarvelReportService::CloseTarvelModel();
    return cExitOk;
}
} // namespace

void AddDumpCommand(CLI::App& app, int& status)
{
    AddReportCommand(app, status, std::make_shared<ReportOptions>(), "dump",
                     "List the model of a report, one line per node",
                     "Example:\n  tarvel-report dump run.xml | less\n\nExit status: 0 done, 2 error.", RunDump);
}
} // namespace tarvel_report

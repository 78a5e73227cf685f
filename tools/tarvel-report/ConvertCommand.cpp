// tarvel-report convert: loads a report and saves it again, in the format
// that the output's extension names.

#include "Commands.h"
#include "Common.h"

#include <memory>
#include <string>

namespace tarvel_report
{
namespace
{
struct ConvertOptions : ReportOptions
{
    std::string out;
    std::string filter;
    std::string styleSheet;
    bool noStyleSheet = false;
};

// The output options are checked before the load, so a wrong name or mask is reported without
// reading a large report.
int RunConvert(const ConvertOptions& options)
{
    int filter = TarvelBasicNode::EverythingFilter;
    if (!CheckOutputOptions(options.out, options.filter, filter))
        return cExitError;
    LoadedReport report;
    if (!LoadReportOrSay(report, options.report, options.quiet))
        return cExitError;
    std::string error;
    // --no-style-sheet leaves the text empty, a sheet that was named comes next, and the installed
    // default is looked up only when neither was given.
    const std::string styleSheet =
        options.noStyleSheet ? std::string() : (options.styleSheet.empty() ? DefaultStyleSheet() : options.styleSheet);
    // The size of the input serves as the estimate of the output for the progress bar; converting
    // between formats makes it rough.
    if (!SaveReportFile(report.Root(), options.out, filter, styleSheet, options.quiet, FileSize(options.report), error))
    {
        PrintError(options.out, error);
        return cExitError;
    }
    return cExitOk;
}
} // namespace

void AddConvertCommand(CLI::App& app, int& status)
{
    // Shared because the parser writes into these fields and the callback reads them after this
    // function has returned; the callback's copy of the pointer keeps them alive.
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = AddReportCommand(
        app, status, options, "convert", "Load a report and save it as XML or JSON",
        "The format follows the extension of OUT: .xml or .json. The default mask keeps everything\n"
        "the report holds; an XML report refers to the installed default style sheet.\n\n"
        "Example:\n  tarvel-report convert run.xml -o run.json\n\n"
        "Exit status: 0 done, 2 error.",
        RunConvert, "Report file to read (XML or JSON)");
    AddOutputOptions(command, options->out, options->filter);
    CLI::Option* sheet = command->add_option("--style-sheet", options->styleSheet, "Style sheet an XML report refers to");
    command->add_flag("--no-style-sheet", options->noStyleSheet, "Write an XML report without a style sheet")
        ->excludes(sheet);
}
} // namespace tarvel_report

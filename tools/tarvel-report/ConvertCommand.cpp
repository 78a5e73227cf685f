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
// The parser writes straight into these fields, so the object must stay at one address until the
// command has run.
struct ConvertOptions
{
    std::string report;
    std::string out;
    std::string filter;
    std::string styleSheet;
    bool noStyleSheet = false;
    bool quiet = false;
};
} // namespace

void AddConvertCommand(CLI::App& app, int& status)
{
    // This function returns before the command line is parsed. The options were registered by
    // reference, so the callback's copy of the shared pointer keeps them alive; status is captured
    // by reference and must outlive the parse.
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand("convert", "Load a report and save it as XML or JSON");
    command->footer("The format follows the extension of OUT: .xml or .json. The default mask keeps everything\n"
                    "the report holds; an XML report refers to the installed default style sheet.\n\n"
                    "Example:\n  tarvel-report convert run.xml -o run.json\n\n"
                    "Exit status: 0 done, 2 error.");
    command->add_option("REPORT", options->report, "Report file to read (XML or JSON)")->required();
    AddOutputOptions(command, options->out, options->filter);
    command->add_option("--style-sheet", options->styleSheet, "Style sheet an XML report refers to");
    command->add_flag("--no-style-sheet", options->noStyleSheet, "Write an XML report without a style sheet");
    AddQuietOption(command, options->quiet);
    command->callback([options, &status]() {
        // Set first so that every early return below reports an error; only a finished save
        // changes it to success.
        status = cExitError;
        int filter = cKeepEverything;
        // The output options are checked before loading, so a bad mask or extension fails without
        // reading a large report.
        if (!CheckOutputOptions(options->out, options->filter, filter))
            return;
        LoadedReport report;
        if (!LoadReportOrSay(report, options->report, options->quiet))
            return;
        std::string error;
        // --no-style-sheet wins over --style-sheet, and the installed default is looked up only
        // when neither is given.
        const std::string styleSheet =
            options->noStyleSheet ? std::string()
                                  : (options->styleSheet.empty() ? DefaultStyleSheet() : options->styleSheet);
        // The size of the input serves as the estimate of the output's size for the progress bar.
        if (!SaveReportFile(report.Root(), options->out, filter, styleSheet, options->quiet,
                            FileSize(options->report), error))
        {
            PrintError(options->out, error);
            return;
        }
        status = cExitOk;
    });
}
} // namespace tarvel_report

// tarvel-report: the command-line tool for people and scripts that read
// reports written by the library.

#include "Commands.h"

#include <cstdio>

int main(int argc, char** argv)
{
    CLI::App app{"Reads reports written by TarvelModel.", "tarvel-report"};
    app.set_version_flag("--version", std::string("tarvel-report ") + TARVEL_REPORT_VERSION);
    // Exactly one subcommand must be given; otherwise the parse throws and the exit status is 2.
    app.require_subcommand(1);
    app.footer("Example:\n  tarvel-report summary run.xml --fail-on error\n  tarvel-report COMMAND --help\n\n"
               "Exit status: 0 success, 1 the answer is no (a problem or a difference found), 2 usage or\n"
               "input/output error, 3 a --fail-on gate reached.");

    // Each command keeps a reference to this variable, so it must live until the parse is over.
    int status = 0;
    tarvel_report::AddSummaryCommand(app, status);
    tarvel_report::AddHtmlCommand(app, status);
    tarvel_report::AddConvertCommand(app, status);
    tarvel_report::AddValidateCommand(app, status);
    tarvel_report::AddDiffCommand(app, status);
    tarvel_report::AddDumpCommand(app, status);
    tarvel_report::AddReplayCommand(app, status);
    tarvel_report::AddExportCommand(app, status);

    try
    {
        // Also runs the chosen command's callback, which sets status.
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        // Help and version requests arrive as exceptions with code 0; exit prints their text.
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::fprintf(stderr, "tarvel-report: %s\n", e.what());
        // Replaces the parser's own error codes, which would not fit the statuses promised in the
        // footer.
        return 2;
    }
    return status;
}

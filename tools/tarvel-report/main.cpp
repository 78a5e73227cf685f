// tarvel-report: the command-line tool for people and scripts that read
// reports written by the library.

#include "Commands.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>

namespace
{
// A message of the command-line parser in the tool's form: one line, its
// pieces joined, starting in lower case as the tool's causes do ("could not
// convert: --max-rows = abc"; names such as REPORT keep their case).
std::string OneLine(const std::string& message)
{
    std::string line;
    for (const char c : message)
    {
        if (c == '\n' || c == '\r')
        {
            if (!line.empty() && line.back() != ' ')
                line += "; ";
        }
        else
            line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == ';'))
        line.pop_back();
    // A capitalised first word ("Could", "The", the article "A"), not a
    // name such as REPORT or the argument A of diff ("A is required").
    const bool word = line.size() > 1 && std::isupper(static_cast<unsigned char>(line[0])) &&
                      (std::islower(static_cast<unsigned char>(line[1])) ||
                       (line[0] == 'A' && line[1] == ' ' && line.compare(2, 3, "is ") != 0));
    if (word)
        line[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    return line.empty() ? std::string("the command line cannot be read") : line;
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Reads reports written by TarvelModel.", "tarvel-report"};
    app.set_version_flag("--version", std::string("tarvel-report ") + TARVEL_REPORT_VERSION);
    app.require_subcommand(1);
    app.footer("Example:\n  tarvel-report summary run.xml --fail-on error\n  tarvel-report COMMAND --help\n\n"
               "Exit status: 0 success, 1 the answer is no (a problem or a difference found), 2 usage or\n"
               "input/output error, 3 a --fail-on gate reached.");

    int status = 0;
    tarvel_report::AddSummaryCommand(app, status);
    tarvel_report::AddHtmlCommand(app, status);
    tarvel_report::AddConvertCommand(app, status);
    tarvel_report::AddValidateCommand(app, status);
    tarvel_report::AddDiffCommand(app, status);
    tarvel_report::AddDumpCommand(app, status);
    tarvel_report::AddReplayCommand(app, status);
    tarvel_report::AddExportCommand(app, status);
    tarvel_report::AddHistoryCommand(app, status);

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::fprintf(stderr, "tarvel-report: %s\n", OneLine(e.what()).c_str());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "tarvel-report: %s\n", OneLine(e.what()).c_str());
        return 2;
    }
    return status;
}

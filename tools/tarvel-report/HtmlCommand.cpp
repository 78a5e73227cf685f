// tarvel-report html (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddHtmlCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("html", "Html (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: html is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

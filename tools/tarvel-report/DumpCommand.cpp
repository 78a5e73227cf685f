// tarvel-report dump (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddDumpCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("dump", "Dump (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: dump is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

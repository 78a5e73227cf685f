// tarvel-report export (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddExportCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("export", "Export (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: export is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

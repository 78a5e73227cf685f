// tarvel-report diff (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddDiffCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("diff", "Diff (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: diff is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

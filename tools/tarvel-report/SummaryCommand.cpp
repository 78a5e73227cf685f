// tarvel-report summary (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddSummaryCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("summary", "Summary (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: summary is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

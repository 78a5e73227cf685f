// tarvel-report replay (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddReplayCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("replay", "Replay (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: replay is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

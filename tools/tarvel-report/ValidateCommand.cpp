// tarvel-report validate (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddValidateCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("validate", "Validate (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: validate is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

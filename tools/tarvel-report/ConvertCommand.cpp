// tarvel-report convert (not built yet).

#include "Commands.h"

#include <cstdio>

namespace tarvel_report
{
void AddConvertCommand(CLI::App& app, int& status)
{
    CLI::App* command = app.add_subcommand("convert", "Convert (not built yet)");
    command->allow_extras();
    command->callback([&status]() {
        std::fprintf(stderr, "tarvel-report: convert is not built yet\n");
        status = 2;
    });
}
} // namespace tarvel_report

// The commands of tarvel-report. Each Add...Command adds its subcommand to
// the program; when that subcommand runs, it stores the process's exit status
// in `status` (0 success, 1 a negative answer such as "different", 2 an
// error, 3 a gate that failed).
#pragma once

#include <CLI/CLI.hpp>

namespace tarvel_report
{
void AddSummaryCommand(CLI::App& app, int& status);
void AddHtmlCommand(CLI::App& app, int& status);
void AddConvertCommand(CLI::App& app, int& status);
void AddValidateCommand(CLI::App& app, int& status);
void AddDiffCommand(CLI::App& app, int& status);
void AddDumpCommand(CLI::App& app, int& status);
void AddReplayCommand(CLI::App& app, int& status);
void AddExportCommand(CLI::App& app, int& status);
void AddHistoryCommand(CLI::App& app, int& status);
} // namespace tarvel_report

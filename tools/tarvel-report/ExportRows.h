// The rows of one exported report: each table of the export as a file of its
// own, DIRECTORY/<table>/<run_id>.ndjson. The columns are described in
// docs/export.md; change kExportSchemaVersion with them.
#pragma once

#include "Common.h"

#include <memory>
#include <string>

namespace tarvel_report
{
// The version of the tables' columns, written in every row of "runs".
constexpr int kExportSchemaVersion = 1;

constexpr int kExportTableCount = 6;

// The tables, in the order they are put in place ("runs" last, so that a
// reader who finds a run finds its other rows too).
extern const char* const kExportTables[kExportTableCount];

// What exporting one report gave.
enum ExportOutcome
{
    kExported = 0,
    kUnreadable = 1,    // the report could not be read: nothing written
    kNotWritten = 2     // a table could not be written or put in place
};

// Exports the report file at report into directory (whose table folders
// exist); a large report shows its load's progress on a terminal unless
// quiet. The loaded model is handed to model, for the caller to free when
// it wants (a large model takes a while to free node by node, which a
// process about to end can leave to the operating system). The cause of a
// failure, for the error line, in error.
ExportOutcome ExportReport(const std::string& report, const std::string& directory, bool quiet,
                           std::unique_ptr<LoadedReport>& model, std::string& error);
} // namespace tarvel_report

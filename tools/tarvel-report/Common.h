// What the commands of tarvel-report share: error lines, loading and saving a
// report, and the options every command that reads or writes files offers.
#pragma once

#include <TarvelModel/TarvelModel.h>

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvel_report
{
// Exit statuses of the program.
constexpr int cExitOk = 0;
constexpr int cExitNo = 1;      // the answer is no: a problem found, a difference, an incomplete replay
constexpr int cExitError = 2;   // usage or input/output error
constexpr int cExitGate = 3;    // a --fail-on gate was reached

// Prints one line "tarvel-report: FILE: CAUSE" on standard error.
void PrintError(const std::string& file, const std::string& cause);

// Adds --quiet (no progress bar) to command.
void AddQuietOption(CLI::App* command, bool& quiet);

// What every command that reads one report is given: the report's path and
// --quiet.
struct ReportOptions
{
    std::string report;
    bool quiet = false;
};

// Adds the subcommand name, which reads one report, to app: its REPORT
// argument (described by reportHelp) and --quiet go into *options, and when
// the subcommand runs, run(*options) answers the exit status, stored in
// status. Options derives from ReportOptions; the caller adds the
// command's own options to the command answered.
template <class Options>
CLI::App* AddReportCommand(CLI::App& app, int& status, const std::shared_ptr<Options>& options, const char* name,
                           const std::string& description, const std::string& footer, int (*run)(const Options&),
                           const char* reportHelp = "Report file (XML or JSON)")
{
    CLI::App* command = app.add_subcommand(name, description);
    command->footer(footer);
    ReportOptions& common = *options;
    command->add_option("REPORT", common.report, reportHelp)->required();
    AddQuietOption(command, common.quiet);
    command->callback([options, &status, run]() { status = run(*options); });
    return command;
}

// The format chosen by the extension of path: TarvelBasicNode::XmlFormat for
// ".xml", TarvelBasicNode::JsonFormat for ".json" (in any case), 0 for any
// other name.
int FormatFromExtension(const std::string& path);

// Checks that the XML document at path is well-formed, without building
// anything. False with problem "line L, column C: message" when it is not.
bool CheckXmlDocument(const std::string& path, std::string& problem);

// The size of the file at path, 0 when unknown.
std::uint64_t FileSize(const std::string& path);

// A report loaded into a root node of its own, deleted with this object.
class LoadedReport
{
  public:
    LoadedReport() = default;
    LoadedReport(const LoadedReport&) = delete;
    LoadedReport& operator=(const LoadedReport&) = delete;
    ~LoadedReport();

    // Loads the report file at path with the library's loader. False, with
    // the cause in error, when the file is missing, unreadable or not a
    // report: the loader's message, which names the place of a fault (line
    // and column in XML, byte offset in JSON). A large file shows a progress
    // bar on a terminal unless quiet.
    bool Load(const std::string& path, std::string& error);
    bool Load(const std::string& path, std::string& error, bool quiet);

    // The root standing for the report's root element; null before Load.
    TarvelNode* Root() const { return _root; }

    // The named nodes of the report, its root included.
    long CountNodes() const;

    // After a failed Load: true when the file could not be read at all
    // (missing, a folder, no permission), false when its content is the
    // problem.
    bool Unreadable() const { return _unreadable; }

  private:
    TarvelNode* _root = nullptr;
    bool _unreadable = false;
};

// A sanitizer build frees every model, so that its leak check covers the
// command; other builds leave the model of a process about to end to the
// operating system (a large model takes a while to free node by node).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool cFreeModels = true;
#else
constexpr bool cFreeModels = false;
#endif

// Frees model now, or leaves it to the end of the process (cFreeModels).
void ReleaseModel(std::unique_ptr<LoadedReport>& model);

// Loads the report file at path into root (a named node), as
// LoadedReport::Load does; unreadable tells, on failure, whether the file
// could not be read at all. What a failed load created stays under root.
bool LoadReportInto(TarvelNode* root, const std::string& path, std::string& error, bool quiet, bool& unreadable);

// Loads the report file at path into report; on failure prints the cause
// against path on standard error and returns false (report.Unreadable()
// then tells why).
bool LoadReportOrSay(LoadedReport& report, const std::string& path, bool quiet);

// Reads a filter mask given in decimal or as 0x... hexadecimal; false for
// any other text.
bool ParseMask(const std::string& text, int& mask);

// Adds -o,--output (the file to write, .xml or .json) and --filter (the
// mask of what to write, as text) to a command that saves a report.
void AddOutputOptions(CLI::App* command, std::string& out, std::string& filter);

// Checks the options AddOutputOptions added: filter (EverythingFilter when
// filterText is empty) and a format named by the extension of out. On a
// problem prints it against out on standard error and returns false.
bool CheckOutputOptions(const std::string& out, const std::string& filterText, int& filter);

// Saves the tree of root to path, in the format its extension names, under
// filter; an XML report refers to styleSheet when it is not empty. A write
// of more than 50 MB shows a progress bar on a terminal unless quiet
// (expected: the size the file is thought to reach, 0 when unknown). False,
// with the cause in error, when nothing complete was written.
bool SaveReportFile(TarvelNode* root, const std::string& path, int filter, const std::string& styleSheet,
                    bool quiet, std::uint64_t expected, std::string& error);

// The cause of a failed write of path, cause being errno's value: "cannot
// be written: " and errno's text (for a FIFO without a reader, that none
// reads it).
std::string WriteFailure(const std::string& path, int cause);

// A file written through the library's save path: a temporary file beside
// path, synced and renamed over it by Finish; links followed, modes kept, a
// FIFO or a device written as it is, a target that may not be written
// refused before anything is touched. A failed or unfinished file leaves
// path as it was and nothing beside it.
class SavedFile : public TarvelStreamBuffer
{
  public:
    explicit SavedFile(const std::string& path);

    // Appends length bytes of UTF-8 text; false once a write has failed.
    bool Append(const char* bytes, std::size_t length);
    // Puts the file in place; false when it is not (or a write had failed).
    bool Finish();
    // Why the file is not written, for the error line.
    std::string Failure() const;

  private:
    std::string _path;
    int _cause = 0;
};

// text as a JSON string, quotes included (control characters escaped,
// everything else kept as UTF-8).
std::string JsonQuote(const std::string& text);

// The library's default style sheet (what a report saved by the library
// refers to), or "".
std::string DefaultStyleSheet();

// The data directory installed with this program (<prefix>/share/
// TarvelModel beside <prefix>/bin), searched after QelInstallPath and before
// the library's own places.
QelListValQelUnicodeString ProgramDataDirectories();

// An installed data file given by its path below the data directory
// ("resources/schema/TarvelReport.xsd"), found as the library finds its
// files with this program's data directory added; "" when none is found.
std::string InstalledDataFile(const std::string& relative);
} // namespace tarvel_report

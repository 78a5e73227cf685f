// What the commands of tarvel-report share: error lines and loading a report.
#pragma once

#include <TarvelModel/TarvelModel.h>

#include <string>

namespace tarvel_report
{
// Prints one line "tarvel-report: FILE: CAUSE" on standard error.
void PrintError(const std::string& file, const std::string& cause);

// A report loaded into a root node of its own, deleted with this object.
class LoadedReport
{
  public:
    LoadedReport() = default;
    LoadedReport(const LoadedReport&) = delete;
    LoadedReport& operator=(const LoadedReport&) = delete;
    ~LoadedReport();

    // Loads the report file at path. False, with the cause in error, when the
    // file is missing, unreadable or not a report.
    bool Load(const std::string& path, std::string& error);

    // The root standing for the report's root element; null before Load.
    TarvelNode* Root() const { return _root; }

  private:
    TarvelNode* _root = nullptr;
};
} // namespace tarvel_report

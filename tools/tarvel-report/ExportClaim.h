// The tables of one run go into place one after the other ("runs" last), so
// that an export that fails, or is killed, half way leaves some of them in
// place without the others. A claim marks the run while its tables are
// written and put in place: DIRECTORY/.export-<run_id>.<host>.<pid>, a file
// the exporting process holds locked, which tells how far it got. An export
// whose tables cannot all be put in place removes those that were; the next
// export into the folder finishes the claims that killed exports left.
#pragma once

#include <string>

namespace tarvel_report
{
class ExportClaim
{
  public:
    ExportClaim() = default;
    ExportClaim(const ExportClaim&) = delete;
    ExportClaim& operator=(const ExportClaim&) = delete;
    // Removes the claim's file.
    ~ExportClaim();

    // Claims run runId in directory; false, with the cause in error, when
    // the claim's file cannot be made.
    bool Take(const std::string& directory, const std::string& runId, std::string& error);
    // The run's tables start to go into place: from now until Placed, a kill
    // leaves a run whose tables are not all there.
    void Placing();
    // Every table of the run is in place.
    void Placed();

  private:
    void _mark(char state);

    std::string _path;
    int _descriptor = -1;
};

// Removes the tables of run runId from directory, "runs" first, so that a
// reader who finds the run's row finds its other rows too, until the last.
// A runs file that cannot be removed keeps the others in place (false): the
// run stays whole, as an earlier export of the same report left it.
bool RemoveRunTables(const std::string& directory, const std::string& runId);

// Finishes the claims in directory that exports ended by a kill left: the
// tables of a run that was being put in place are removed, with the
// temporary files of the kill. Claims of live exports are left alone.
void FinishKilledExports(const std::string& directory);
} // namespace tarvel_report

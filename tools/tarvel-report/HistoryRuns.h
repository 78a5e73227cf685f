// The history of a series of runs: what tarvel-report history keeps of each
// report (one loaded at a time, its model freed before the next), and what
// it makes of the series: the runs in order, the problem groups that appear,
// go, grow or shrink from one run to the next, and the objects that failed
// again.
#pragma once

#include "ProblemGroups.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TarvelExecution;

namespace tarvel_report
{
// Notification severities as the history counts them: Fatal, Error,
// Warning, Info, Debug, Trace, then none of them.
constexpr int cHistorySeverities = 7;

// What the history keeps of one run.
struct HistoryRun
{
    std::string file;       // as given
    std::string execution;
    std::string started;    // the execution's start, "" when the report does not say
    std::string status;     // the execution's status name
    long long objects = 0;
    long long bySeverity[cHistorySeverities] = {};   // in the order of SeverityRank
    bool hasElapsed = false;
    double elapsedSeconds = 0;
    std::vector<ProblemGroup> groups;   // in the order they are listed, without examples
    std::vector<std::uint32_t> failed;  // the run's failed objects (HistorySeries::FailedObject), ascending
};

// A problem group that changed from one run to the next.
struct GroupChange
{
    int severity = 0;
    std::string code;
    long long before = 0;   // 0 for a new group
    long long count = 0;    // 0 for a group gone
};

// The changes of one run against the run before it.
struct RunChanges
{
    std::vector<GroupChange> appeared, gone, grown, shrunk;
};

// An object that failed (a notification of severity Error or Fatal concerns
// it), known by its class and OID.
struct FailedObject
{
    std::string className;
    std::string oid;
    std::string name;
};

// An object that failed in the latest run and in an earlier one.
struct RepeatedFailure
{
    std::uint32_t object = 0;   // into HistorySeries::Failed()
    std::size_t firstRun = 0;   // the first run, from 0, in which it failed
    std::size_t runs = 0;       // the runs in which it failed
};

class HistorySeries
{
  public:
    // Adds the run of execution, read from file. The series is the
    // execution's name; the runs are ordered as they are added.
    void Add(const std::string& file, TarvelExecution& execution);

    // Orders the runs by their start when every run says when it started,
    // keeping the order they were added in otherwise (and for runs that
    // started at the same time).
    void Order();

    const std::vector<HistoryRun>& Runs() const { return _runs; }
    const std::vector<FailedObject>& Failed() const { return _failed; }

    // The changes of run i (from 1) against run i - 1.
    RunChanges ChangesOf(std::size_t i) const;

    // The objects that failed in the latest run and in earlier ones, by
    // class and OID.
    std::vector<RepeatedFailure> RepeatedFailures() const;

  private:
    std::uint32_t _failedObject(const std::string& className, const std::string& oid, const std::string& name);

    std::vector<HistoryRun> _runs;
    std::vector<FailedObject> _failed;
    std::unordered_map<std::string, std::uint32_t> _failedIndex;
};
} // namespace tarvel_report

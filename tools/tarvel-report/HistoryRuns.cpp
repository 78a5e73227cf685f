/*
 * Boils each loaded execution down to a small record that outlives its model, then compares the
 * records. Add walks the execution's tree once, filling the counts, the problem groups and the
 * failed objects, which are stored as indices into a table shared by the whole series so that the
 * same object has the same number in each run. Order may then rearrange the records by start time.
 * ChangesOf and RepeatedFailures go by position in the list, so a caller who wants them by time
 * calls Order after the last Add and before either of them.
 */
#include "HistoryRuns.h"

#include "ReportWalk.h"

#include <TarvelModel/TarvelModel.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace tarvel_report
{
namespace
{
// The names of the execution's metric that say when it started and how long
// it took (in seconds), in the order they are looked for.
const char* const cStartMetrics[] = {"Started", "StartTime", "Start"};
const char* const cElapsedMetrics[] = {"ElapsedSeconds", "Elapsed", "Duration"};

bool IsDigits(const std::string& text, std::size_t from, std::size_t count)
{
    // Running past the end of text counts as a failed match, so the caller need not check the
    // length first.
    for (std::size_t i = from; i < from + count; ++i)
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// True for the library's text of a date: "2026.12.21 22:00:00", which sorts
// as its characters do.
bool IsDateText(const std::string& text)
{
    // The length is tested first, which keeps the fixed indices after it in range. Only the shape
    // is checked: a month of 13 would pass.
    return text.size() == 19 && IsDigits(text, 0, 4) && text[4] == '.' && IsDigits(text, 5, 2) && text[7] == '.' &&
           IsDigits(text, 8, 2) && text[10] == ' ' && IsDigits(text, 11, 2) && text[13] == ':' &&
           IsDigits(text, 14, 2) && text[16] == ':' && IsDigits(text, 17, 2);
}

// The first set metric among the execution's children named one of names.
template <std::size_t N>
TarvelMetric* MetricNamed(TarvelExecution& execution, const char* const (&names)[N])
{
    // The names form the outer loop, so an earlier name wins whatever the order of the children:
    // "Started" is taken even when a "StartTime" stands before it.
    for (const char* name : names)
        for (TarvelBasicNode* child = execution.TarvelBasicNode::ScanChildren(nullptr); child;
             child = execution.TarvelBasicNode::ScanChildren(child))
        {
            TarvelMetric* metric = AsMetric(child);
            if (metric && metric->IsValueSet() && metric->GetName().View() == name)
                return metric;
        }
    return nullptr;
}

std::string GroupKey(int severity, const std::string& code)
{
    // The rank takes exactly one character, so where the code begins is never in doubt. An Error
    // (rank 1) with code "AB" gives "1AB".
    return std::string(1, static_cast<char>('0' + SeverityRank(severity))) + code;
}
} // namespace

// Gives each pair of class and OID one number for the whole series, handing out the next free one
// at first sight. Runs store these numbers, so entries of _failed must not be removed or
// reordered.
std::uint32_t HistorySeries::_failedObject(const std::string& className, const std::string& oid,
                                           const std::string& name)
{
    // A class name holds no zero byte: it separates the two parts.
    std::string key = className;
    key += '\0';
    key += oid;
    auto found = _failedIndex.find(key);
    // A known object keeps the name it had when first seen, even if a later run calls it something
    // else.
    if (found != _failedIndex.end())
        return found->second;
    const std::uint32_t index = static_cast<std::uint32_t>(_failed.size());
    _failed.push_back({className, oid, name});
    _failedIndex.emplace(std::move(key), index);
    return index;
}

void HistorySeries::Add(const std::string& file, TarvelExecution& execution)
{
    HistoryRun run;
    run.file = file;
    run.execution = execution.GetName().UTF8();
    run.status = StatusName(execution.GetStatus());
    if (TarvelMetric* start = MetricNamed(execution, cStartMetrics))
    {
        const int kind = start->GetValueType();
        // A start metric of another type leaves started empty, and one such run is enough to make
        // Order keep the order of adding.
        if (kind == 32 || kind == 64)
            run.started = start->GetValue().UTF8();
    }
    if (TarvelMetric* elapsed = MetricNamed(execution, cElapsedMetrics))
    {
        int whole = 0;
        double seconds = 0;
        // The type is tested before the value is read into the matching variable. If neither
        // branch succeeds, hasElapsed stays false, which tells an unknown duration from one of 0
        // seconds.
        if (elapsed->GetValueType() == 2 && elapsed->GetValue(whole) == 0)
        {
            run.hasElapsed = true;
            run.elapsedSeconds = whole;
        }
        else if (elapsed->GetValueType() == 4 && elapsed->GetValue(seconds) == 0)
        {
            run.hasElapsed = true;
            run.elapsedSeconds = seconds;
        }
    }

    ProblemGroups groups;
    ReportWalk walk(&execution);
    while (TarvelBasicNode* node = walk.Next())
    {
        const int type = node->GetType();
        if (type == TarvelBasicNode::ObjectCode && AsObject(node))
        {
            ++run.objects;
            continue;
        }
        TarvelNotification* notification = type == TarvelBasicNode::NotificationCode ? AsNotification(node) : nullptr;
        if (!notification)
            continue;
        int severity = 0;
        QelUnicodeString code, message;
        notification->GetNotification(severity, code, message);
        ++run.bySeverity[SeverityRank(severity)];
        const TarvelBaseObject* object = ConcernedObject(notification);
        // The object's address serves as its identity within this run only, with 0 for no object.
        // The example is left empty because the history keeps none.
        groups.Add(severity, code.View(), message.View(), reinterpret_cast<std::uintptr_t>(object),
                   [] { return GroupExample(); });
        if ((severity == 16 || severity == 32) && object)
        {
            const QelString oid = object->GetOid();
            // The notification has already been counted and grouped by now; only the list of
            // failed objects goes without it.
            if (oid.IsNull())
                continue;   // an object without OID cannot be followed from run to run
            const TarvelNode* objectClass = object->GetObjectClass();
            run.failed.push_back(
                _failedObject(objectClass ? objectClass->GetName().UTF8() : std::string(),
                              std::string(oid.CastToCharPtr(), static_cast<std::size_t>(oid.GetLengthInChar())),
                              object->GetName().UTF8()));
        }
    }
    run.groups = groups.Sorted();
    for (ProblemGroup& group : run.groups)
        group.examples.clear();
    // An object with several errors was pushed once for each: 7, 3, 7 becomes 3, 7.
    // RepeatedFailures needs the ascending order for its binary search, and the single entries to
    // report an object once.
    std::sort(run.failed.begin(), run.failed.end());
    run.failed.erase(std::unique(run.failed.begin(), run.failed.end()), run.failed.end());
    _runs.push_back(std::move(run));
}

void HistorySeries::Order()
{
    // One run without a readable start leaves the whole series as added, since there would be no
    // right place for it among the dated ones.
    for (const HistoryRun& run : _runs)
        if (!IsDateText(run.started))
            return;
    std::stable_sort(_runs.begin(), _runs.end(),
                     [](const HistoryRun& a, const HistoryRun& b) { return a.started < b.started; });
}

RunChanges HistorySeries::ChangesOf(std::size_t i) const
{
    RunChanges changes;
    // The first run has nothing before it, so it yields empty lists, as does an index past the
    // end.
    if (i == 0 || i >= _runs.size())
        return changes;
    // The maps point at groups inside _runs, which this const method leaves unchanged, so the
    // pointers hold until it returns.
    std::map<std::string, const ProblemGroup*> before;
    for (const ProblemGroup& group : _runs[i - 1].groups)
        before.emplace(GroupKey(group.severity, group.code), &group);
    std::map<std::string, const ProblemGroup*> now;
    for (const ProblemGroup& group : _runs[i].groups)
        now.emplace(GroupKey(group.severity, group.code), &group);
    // Each list in the order groups are listed: the current run's order for
    // groups it holds, the earlier run's for those gone.
    for (const ProblemGroup& group : _runs[i].groups)
    {
        // A group counted 3 times before and 5 times now goes to grown with before 3 and count 5.
        // Equal counts put it in no list.
        auto found = before.find(GroupKey(group.severity, group.code));
        if (found == before.end())
            changes.appeared.push_back({group.severity, group.code, 0, group.count});
        else if (group.count > found->second->count)
            changes.grown.push_back({group.severity, group.code, found->second->count, group.count});
        else if (group.count < found->second->count)
            changes.shrunk.push_back({group.severity, group.code, found->second->count, group.count});
    }
    for (const ProblemGroup& group : _runs[i - 1].groups)
        if (now.find(GroupKey(group.severity, group.code)) == now.end())
            changes.gone.push_back({group.severity, group.code, group.count, 0});
    return changes;
}

std::vector<RepeatedFailure> HistorySeries::RepeatedFailures() const
{
    std::vector<RepeatedFailure> repeated;
    if (_runs.size() < 2)
        return repeated;
    const std::vector<std::uint32_t>& latest = _runs.back().failed;
    for (const std::uint32_t object : latest)
    {
        RepeatedFailure failure;
        failure.object = object;
        bool first = true;
        // The bound leaves out the latest run, which is added to the count below. With five runs,
        // an object that failed in runs 1, 3 and 4 gets firstRun 1 and runs 2 here, then 3.
        for (std::size_t run = 0; run + 1 < _runs.size(); ++run)
            if (std::binary_search(_runs[run].failed.begin(), _runs[run].failed.end(), object))
            {
                if (first)
                    failure.firstRun = run;
                first = false;
                ++failure.runs;
            }
        // The object failed in the latest run alone, so it is new rather than repeated.
        if (failure.runs == 0)
            continue;
        ++failure.runs;   // the latest
        repeated.push_back(failure);
    }
    // The oldest failures first, then by class and OID.
    std::sort(repeated.begin(), repeated.end(), [this](const RepeatedFailure& a, const RepeatedFailure& b) {
        // Numbers are looked up in _failed because their own order is merely that of first sight.
        // No two entries share both class and OID, so the result does not depend on how the sort
        // treats ties.
        const FailedObject& x = _failed[a.object];
        const FailedObject& y = _failed[b.object];
        return std::tie(a.firstRun, x.className, x.oid) < std::tie(b.firstRun, y.className, y.oid);
    });
    return repeated;
}
} // namespace tarvel_report

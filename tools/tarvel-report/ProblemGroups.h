// Notifications grouped by cause: one group per severity and code (the
// notification's name), with how often it was raised, its first message and
// the objects it concerns. The summary, the export, the page and the history
// of a series all group alike, so that their counts and orders agree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TarvelBasicNode;
class TarvelBaseObject;

namespace tarvel_report
{
// The objects a group names by way of example, at most.
constexpr std::size_t cGroupExamples = 5;

// Where a severity comes in the order of groups: Fatal 0, Error 1, Warning 2,
// Info 3, Debug 4, Trace 5; any other code (no severity) 6.
int SeverityRank(int severity);

// The object a notification concerns: its nearest ancestor that is an
// object or a mapping; null for a notification under no object (of the run,
// an engine, a data source).
TarvelBaseObject* ConcernedObject(const TarvelBasicNode* notification);

// One of the objects a group names.
struct GroupExample
{
    std::uint64_t key = 0;   // the value Add was given for the object
    std::string id;          // the object's instance id, as the report writes it
    std::string name;
    std::string oid;
    std::string className;
};

struct ProblemGroup
{
    int severity = 0;           // 1 to 32, 0 for none
    std::string code;
    long long count = 0;
    std::string message;        // the first notification's
    long long objects = 0;      // distinct objects concerned
    std::vector<GroupExample> examples;   // the first of them, in report order
};

// Orders a and b as the groups are listed: the most severe first, then the
// most frequent, then by code (byte order).
bool GroupComesFirst(const ProblemGroup& a, const ProblemGroup& b);

class ProblemGroups
{
  public:
    // Counts one notification, in report order. object identifies the object
    // it concerns (any value unique to that object in the report; 0 for
    // none); describe() gives the object's example and is called only when
    // the group names it.
    template <class Describe>
    void Add(int severity, std::string_view code, std::string_view message, std::uint64_t object,
             Describe describe)
    {
        Group& group = _group(severity, code, message);
        if (object == 0 || object == group.last)
            return;
        group.last = object;
        if (!_seen.insert(Seen{group.index, object}).second)
            return;
        ++group.objects;
        if (group.examples.size() < cGroupExamples)
        {
            group.examples.push_back(describe());
            group.examples.back().key = object;
        }
    }

    // The groups, in the order they are listed.
    std::vector<ProblemGroup> Sorted() const;

    // Notifications counted.
    long long Notifications() const { return _notifications; }

  private:
    struct Group : ProblemGroup
    {
        std::uint32_t index = 0;
        std::uint64_t last = 0;
    };
    struct Seen
    {
        std::uint32_t group;
        std::uint64_t object;
        bool operator==(const Seen& other) const { return group == other.group && object == other.object; }
    };
    struct SeenHash
    {
        std::size_t operator()(const Seen& seen) const
        {
            return std::hash<std::uint64_t>()(seen.object * 0x9E3779B97F4A7C15ull + seen.group);
        }
    };

    Group& _group(int severity, std::string_view code, std::string_view message);

    std::vector<Group> _groups;
    std::unordered_map<std::string, std::uint32_t> _index;
    std::unordered_set<Seen, SeenHash> _seen;
    std::string _key;
    long long _notifications = 0;
};

// Groups the notifications of a loaded report, in report order.
ProblemGroups GroupNotifications(TarvelBasicNode* root);

// An example of object for a group: its instance id, name, OID and class name.
GroupExample ExampleOf(const TarvelBaseObject& object);
} // namespace tarvel_report

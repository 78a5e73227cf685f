// What the comparison of two reports looks at, taken from a loaded report so
// that the model can go before the other report is loaded: the objects with
// their operation, properties and attribute values, the notifications, the
// metrics and the statuses of executions and engines.
#pragma once

#include <TarvelModel/TarvelModel.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvel_report
{
struct DiffAttribute
{
    std::string name;
    bool set = false;
    std::vector<std::string> values;   // the text of each position
};

struct DiffObject
{
    // The identity that matches the object across reports: its class and OID,
    // or, without an OID, its class and its path of names.
    std::string key;
    std::string className;   // empty without a class
    std::string oid;         // empty without an OID
    std::vector<std::string> path;   // names from below the execution down to the object
    std::string name;
    std::string type;
    std::string operation;
    std::vector<std::string> properties;
    std::vector<DiffAttribute> attributes;   // one per name, the first of a name
};

struct DiffNotification
{
    std::string severity;   // empty for a code without a name
    std::string code;
    std::string message;
    // The object it concerns (its place in the report's objects, its key,
    // OID and name), none when it is not under an object.
    std::size_t object = static_cast<std::size_t>(-1);
    std::string objectKey;
    std::string objectOid;
    std::string objectName;
    // Where it stands: the names from below the execution down to its father.
    std::vector<std::string> owner;
    // The whole identity: equal notifications are one notification.
    std::string key;
};

struct DiffMetric
{
    std::vector<std::string> owner;   // names from below the execution down to the father
    std::string name;
    std::string kind;
    bool set = false;
    std::string value;   // the report's text form of the values
    std::string key;
};

struct DiffStatus
{
    std::string what;   // "execution" or "engine"
    std::string name;
    std::string status;
    std::string version;   // executions only
    std::string key;
};

class DiffState
{
  public:
    // Takes what is compared from the tree under root.
    void Take(TarvelBasicNode* root);

    std::vector<DiffObject> objects;
    std::vector<DiffNotification> notifications;
    std::vector<DiffMetric> metrics;
    std::vector<DiffStatus> statuses;

    // Entries by key (the keys of the entries above), built by Take.
    std::unordered_map<std::string_view, std::size_t> objectIndex;
    std::unordered_map<std::string_view, std::size_t> metricIndex;
    std::unordered_map<std::string_view, std::size_t> statusIndex;
};

// A change of one field of a matched object.
struct DiffChange
{
    std::string field;   // "name", "type", "operation", "properties" or "attribute"
    std::string attribute;   // the attribute's name for "attribute"
    std::string before;      // texts as shown; "(none)" when absent
    std::string after;
};

// The changes from a to b of one object matched in both.
std::vector<DiffChange> CompareObjects(const DiffObject& a, const DiffObject& b);

std::string Join(const std::vector<std::string>& texts, const char* separator);
} // namespace tarvel_report

/*
 * Flattens a report tree into lists of objects, notifications, metrics and statuses, each entry
 * with a text key by which its counterpart in another report can be found. DiffState::Take walks
 * the tree once to fill the lists, then builds the indexes, and only then gives notifications
 * their keys, since these can contain the final key of an object. Places in keys leave out the
 * enclosing execution, so that runs of different names can match. CompareObjects lists what
 * differs between two objects taken this way.
 */
#include "DiffState.h"

#include "ReportWalk.h"

namespace tarvel_report
{
namespace
{
// Separators of the parts of a key: no name of a report holds them.
const char cPart = '\x1f';
// Opens a key part that is a path, so that a path cannot be mistaken for an OID or an object's
// key.
const char cPathMark = '\x1e';
const char cOrdinal = '\x1d';

// The names from below the nearest execution down to the father.
std::vector<std::string> PlaceOf(const ReportWalk& walk)
{
    std::vector<std::string> names = walk.OwnerNames();
    if (walk.Execution() != nullptr && !names.empty())
        names.erase(names.begin());
    return names;
}

// A separator follows each name, the last too, so the names a and b differ from the single name
// ab, and a metric's name can be put straight after its owners.
std::string PathKey(const std::vector<std::string>& names)
{
    std::string key;
    for (const std::string& name : names)
    {
        key += name;
        key += cPart;
    }
    return key;
}

// Enters the entries by their keys once they are all taken: the index holds
// views of the keys, which stay where they are from then on. A second entry
// of a key gets the key and rank 2, and so on, in walk order.
template <class Entry>
void Index(std::vector<Entry>& entries, std::unordered_map<std::string_view, std::size_t>& index)
{
    index.reserve(entries.size());
    for (std::size_t position = 0; position < entries.size(); ++position)
    {
        std::string& key = entries[position].key;
        if (index.emplace(key, position).second)
            continue;
        const std::string plain = key;
        for (int ordinal = 2;; ++ordinal)
        {
            // The key is completed before it is entered, as a change may move its characters. For
            // a third entry of key K, rank 2 is found taken and rank 3 is used.
            key = plain + cOrdinal + std::to_string(ordinal);
            if (index.find(key) == index.end())
                break;
        }
        index.emplace(key, position);
    }
}

std::string OidText(const TarvelBaseObject& object)
{
    // An OID keeps its bytes as given: as text, ill-formed UTF-8 is replaced.
    return QelUnicodeString(object.GetOid()).UTF8();
}

DiffObject TakeObject(const ReportWalk& walk, TarvelObject& object)
{
    DiffObject taken;
    if (TarvelClassObject* objectClass = object.GetObjectClass())
        taken.className = objectClass->GetName().UTF8();
    taken.oid = OidText(object);
    taken.path = PlaceOf(walk);
    taken.name = object.GetName().UTF8();
    taken.path.push_back(taken.name);
    taken.type = TarvelBaseObject::GetObjectTypeName(object.GetObjectType()).UTF8();
    taken.operation = object.GetOperation().UTF8();
    taken.properties = PropertyWords(object);
    // The OID identifies an object within its class wherever it stands; without one the path does,
    // its own name included. Class C with OID 7 gives C, 0x1f, 7; an object a below net, without
    // OID, gives C, 0x1f, 0x1e, net, 0x1f, a, 0x1f.
    taken.key = taken.className + cPart;
    if (!taken.oid.empty())
        taken.key += taken.oid;
    else
        taken.key += cPathMark + PathKey(taken.path);
    for (TarvelBasicNode* child = object.TarvelBasicNode::ScanChildren(nullptr); child;
         child = object.TarvelBasicNode::ScanChildren(child))
    {
        const TarvelAttribute* attribute = AsAttribute(child);
        if (attribute == nullptr)
            continue;
        const std::string& name = attribute->GetName().UTF8();
        // The first attribute of a name wins and later ones are dropped: CompareObjects looks
        // attributes up by name and relies on one of each.
        bool known = false;
        for (const DiffAttribute& earlier : taken.attributes)
            known = known || earlier.name == name;
        if (known)
            continue;
        DiffAttribute value;
        value.name = name;
        value.set = attribute->IsValueSet() != 0;
        value.values = ValueTexts(*attribute);
        taken.attributes.push_back(std::move(value));
    }
    return taken;
}
} // namespace

std::string Join(const std::vector<std::string>& texts, const char* separator)
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        if (i > 0)
            joined += separator;
        joined += texts[i];
    }
    return joined;
}

// Take appends and does not clear, and growing the lists could move the strings the indexes view,
// so call it once on a fresh state.
void DiffState::Take(TarvelBasicNode* root)
{
    ReportWalk walk(root);
    // The entry of each ancestor that is an object (npos for the others),
    // for the notifications below it.
    const std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<std::size_t> objectAt;
    while (TarvelBasicNode* node = walk.Next())
    {
        // objectAt follows the path to the current node. For a node with 2 ancestors it is cut to
        // 2 entries, which drops what an earlier sibling and its descendants left, then grows to 3
        // at the end of the loop.
        objectAt.resize(walk.Ancestors().size(), npos);
        std::size_t entry = npos;
        if (TarvelObject* object = AsObject(node))
        {
            objects.push_back(TakeObject(walk, *object));
            entry = objects.size() - 1;
        }
        else if (const TarvelNotification* notification = AsNotification(node))
        {
            DiffNotification taken;
            int severity = 0;
            QelUnicodeString code, message;
            notification->GetNotification(severity, code, message);
            if (const char* name = SeverityName(severity))
                taken.severity = name;
            taken.code = code.UTF8();
            taken.message = message.UTF8();
            taken.owner = PlaceOf(walk);
            // Goes from the innermost ancestor outwards, so the nearest enclosing object is taken.
            // Its index is stored and not its key, which Index may still extend with a rank.
            for (auto it = objectAt.rbegin(); it != objectAt.rend(); ++it)
                if (*it != npos)
                {
                    const DiffObject& concerned = objects[*it];
                    taken.object = *it;
                    taken.objectOid = concerned.oid;
                    taken.objectName = concerned.name;
                    break;
                }
            notifications.push_back(std::move(taken));
        }
        else if (const TarvelMetric* metric = AsMetric(node))
        {
            DiffMetric taken;
            taken.owner = PlaceOf(walk);
            taken.name = metric->GetName().UTF8();
            QelUnicodeString kind;
            metric->GetValueTypeName(kind);
            taken.kind = kind.UTF8();
            taken.set = metric->IsValueSet() != 0;
            taken.value = metric->GetValue().UTF8();
            taken.key = PathKey(taken.owner) + taken.name;
            metrics.push_back(std::move(taken));
        }
        else if (const TarvelExecution* execution = AsExecution(node))
        {
            DiffStatus taken;
            taken.what = "execution";
            taken.name = execution->GetName().UTF8();
            taken.status = StatusName(execution->GetStatus());
            taken.version = execution->GetVersion().UTF8();
            taken.key = taken.what + cPart + taken.name;
            statuses.push_back(std::move(taken));
        }
        else if (const TarvelEngine* engine = AsEngine(node))
        {
            DiffStatus taken;
            taken.what = "engine";
            taken.name = engine->GetName().UTF8();
            taken.status = StatusName(engine->GetStatus());
            taken.key = taken.what + cPart + PathKey(PlaceOf(walk)) + taken.name;
            statuses.push_back(std::move(taken));
        }
        else if (AsAttribute(node) != nullptr)
            walk.SkipChildren();
        objectAt.push_back(entry);
    }
    // Executions are matched by name, unless each report has one: then they
    // are the same run whatever their names.
    DiffStatus* only = nullptr;
    int executions = 0;
    for (DiffStatus& status : statuses)
        if (status.what == "execution" && ++executions == 1)
            only = &status;
    // Must come before Index, which keeps views of the keys. The pointer still holds because
    // statuses no longer grows. A single execution gets a key without its name; with two, each
    // keeps its own.
    if (executions == 1)
        only->key = only->what + cPart;
    Index(objects, objectIndex);
    Index(metrics, metricIndex);
    Index(statuses, statusIndex);
    // A notification is known by what it says and the object it concerns
    // (by the object's final key), or its place when it concerns none.
    for (DiffNotification& n : notifications)
    {
        if (n.object < objects.size())
            n.objectKey = objects[n.object].key;
        // An object's key holds at least the separator, so an empty objectKey means that no
        // enclosing object was found. These keys are not made unique: the same message repeated on
        // one object gives equal keys.
        n.key = n.severity + cPart + n.code + cPart + n.message + cPart +
                (n.objectKey.empty() ? cPathMark + PathKey(n.owner) : n.objectKey);
    }
}

// An empty result means no difference was found. Class, OID and path are not compared, so an
// object matched by its OID that has moved gives no change for the move.
std::vector<DiffChange> CompareObjects(const DiffObject& a, const DiffObject& b)
{
    std::vector<DiffChange> changes;
    auto field = [&changes](const char* name, const std::string& before, const std::string& after) {
        if (before != after)
            changes.push_back({name, std::string(), before.empty() ? "(none)" : before,
                               after.empty() ? "(none)" : after});
    };
    field("name", a.name, b.name);
    field("type", a.type, b.type);
    field("operation", a.operation, b.operation);
    field("properties", Join(a.properties, " "), Join(b.properties, " "));
    auto text = [](const DiffAttribute* attribute) -> std::string {
        if (attribute == nullptr)
            return "(none)";
        if (!attribute->set)
            return "(not set)";
        return Join(attribute->values, "|");
    };
    auto find = [](const DiffObject& object, const std::string& name) -> const DiffAttribute* {
        for (const DiffAttribute& attribute : object.attributes)
            if (attribute.name == name)
                return &attribute;
        return nullptr;
    };
    // In a's order, then those only b has.
    for (const DiffAttribute& before : a.attributes)
    {
        const DiffAttribute* after = find(b, before.name);
        // Compares the lists, not their joined text: the one value a|b differs from the two values
        // a and b, though both are shown alike. With x=1, y=2 in a and y=3, z=4 in b, this loop
        // gives x from 1 to (none) and y from 2 to 3; the next gives z from (none) to 4.
        if (after == nullptr || after->set != before.set || after->values != before.values)
            changes.push_back({"attribute", before.name, text(&before), text(after)});
    }
    for (const DiffAttribute& after : b.attributes)
        if (find(a, after.name) == nullptr)
            changes.push_back({"attribute", after.name, text(nullptr), text(&after)});
    return changes;
}
} // namespace tarvel_report

// tarvel-report diff: what changed from one report of a run to another.
// Objects are matched by class and OID (objects without an OID by their path
// of names); the answer lists objects added, removed and changed, the
// notifications added and removed, and the metrics and statuses changed.

#include "Commands.h"
#include "Common.h"
#include "DiffState.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvel_report
{
namespace
{
struct DiffOptions
{
    std::string before;
    std::string after;
    bool json = false;
    bool quiet = false;
};

// Both pointers lead into the object lists of the two DiffState values, so those must outlive this
// entry and stay unchanged.
struct ChangedObject
{
    const DiffObject* before;
    const DiffObject* after;
    std::vector<DiffChange> changes;
};

struct ChangedMetric
{
    const DiffMetric* before;   // null when added
    const DiffMetric* after;    // null when removed
};

struct ChangedStatus
{
    // As with metrics, before is null for an added status and after is null for a removed one;
    // Compare never leaves both null.
    const DiffStatus* before;
    const DiffStatus* after;
};

// Everything that differs from a to b.
struct Differences
{
    std::vector<const DiffObject*> added;
    std::vector<const DiffObject*> removed;
    std::vector<ChangedObject> changed;
    std::vector<const DiffNotification*> notificationsAdded;
    std::vector<const DiffNotification*> notificationsRemoved;
    std::vector<ChangedMetric> metrics;
    std::vector<ChangedStatus> statuses;

    // Decides the exit status as well as the "same" answers, so a new kind of difference must be
    // added here too.
    bool Same() const
    {
        return added.empty() && removed.empty() && changed.empty() && notificationsAdded.empty() &&
               notificationsRemoved.empty() && metrics.empty() && statuses.empty();
    }
};

// Notifications equal in all they say are counted: a second warning of the
// same kind on the same object is a notification added. The occurrences of
// a notification beyond those the other report has are the ones added (or
// removed).
void CompareNotifications(const DiffState& a, const DiffState& b, Differences& out)
{
    // Both counts must be complete before either list is walked again. With one occurrence of a
    // key in a and three in b, seen reaches 1, 2 and 3 in the second walk, and the second and
    // third occurrences become added. A key the other report lacks counts as 0, so all its
    // occurrences are listed.
    std::unordered_map<std::string, long> inA, inB;
    for (const DiffNotification& n : a.notifications)
        ++inA[n.key];
    for (const DiffNotification& n : b.notifications)
        ++inB[n.key];
    std::unordered_map<std::string, long> seen;
    for (const DiffNotification& n : b.notifications)
        if (++seen[n.key] > inA[n.key])
            out.notificationsAdded.push_back(&n);
    // The counts start again for the other direction; those left from b would make notifications
    // of a look like surplus ones.
    seen.clear();
    for (const DiffNotification& n : a.notifications)
        if (++seen[n.key] > inB[n.key])
            out.notificationsRemoved.push_back(&n);
}

// Goes through b to find what was added or changed, then through a to find what was removed, with
// the key indexes replacing a search of the lists. Added and changed entries thus follow the order
// of b and removed ones the order of a. The result points into a and b and is valid only as long
// as they are.
Differences Compare(const DiffState& a, const DiffState& b)
{
    Differences out;
    for (const DiffObject& after : b.objects)
    {
        const auto found = a.objectIndex.find(after.key);
        if (found == a.objectIndex.end())
        {
            out.added.push_back(&after);
            continue;
        }
        // The index holds a position in the list, not the object itself.
        const DiffObject& before = a.objects[found->second];
        std::vector<DiffChange> changes = CompareObjects(before, after);
        // An object present in both reports is listed only when CompareObjects finds at least one
        // change.
        if (!changes.empty())
            out.changed.push_back({&before, &after, std::move(changes)});
    }
    for (const DiffObject& before : a.objects)
        if (b.objectIndex.find(before.key) == b.objectIndex.end())
            out.removed.push_back(&before);

    CompareNotifications(a, b, out);

    for (const DiffMetric& after : b.metrics)
    {
        const auto found = a.metricIndex.find(after.key);
        if (found == a.metricIndex.end())
            out.metrics.push_back({nullptr, &after});
        else
        {
            const DiffMetric& before = a.metrics[found->second];
            // A metric that became set or unset, or changed only its kind, is a difference even
            // when the value text is equal.
            if (before.set != after.set || before.value != after.value || before.kind != after.kind)
                out.metrics.push_back({&before, &after});
        }
    }
    for (const DiffMetric& before : a.metrics)
        if (b.metricIndex.find(before.key) == b.metricIndex.end())
            out.metrics.push_back({&before, nullptr});

    for (const DiffStatus& after : b.statuses)
    {
        const auto found = a.statusIndex.find(after.key);
        if (found == a.statusIndex.end())
            out.statuses.push_back({nullptr, &after});
        else
        {
            const DiffStatus& before = a.statuses[found->second];
            // A new version with the same status also counts as a change.
            if (before.status != after.status || before.version != after.version)
                out.statuses.push_back({&before, &after});
        }
    }
    for (const DiffStatus& before : a.statuses)
        if (b.statusIndex.find(before.key) == b.statusIndex.end())
            out.statuses.push_back({&before, nullptr});
    return out;
}

// ---- Text for people ---------------------------------------------------

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Names an object by what it is matched with: its class and OID, or its path of names when it has
// no OID. The name is added to an OID only to help the reader.
std::string ObjectText(const DiffObject& object)
{
    std::string text = object.className.empty() ? std::string("no class") : "class " + object.className;
    if (!object.oid.empty())
        text += ", OID " + object.oid + ", name " + Quoted(object.name);
    else
        text += ", path " + Quoted(Join(object.path, "/"));
    return text;
}

std::string MetricText(const DiffMetric& metric)
{
    // The owner's path is copied because the metric's own name is appended to it: owner "run",
    // "load" and name "time" give run/load/time.
    std::vector<std::string> path = metric.owner;
    path.push_back(metric.name);
    return Join(path, "/");
}

std::string ValueText(const DiffMetric& metric)
{
    // The missing quotes set an unset metric apart from one whose value happens to be the text
    // (not set); a set but empty value prints as "".
    return metric.set ? Quoted(metric.value) : std::string("(not set)");
}

std::string NotificationText(const DiffNotification& n)
{
    std::string text = (n.severity.empty() ? std::string("(no severity)") : n.severity) + " " + n.code + " " +
                       Quoted(n.message);
    // An object goes before the owner, and its OID before its name. With neither an object nor an
    // owner the text ends after the message.
    if (!n.objectKey.empty())
        text += " on " + (n.objectOid.empty() ? Quoted(n.objectName) : "OID " + n.objectOid);
    else if (!n.owner.empty())
        text += " in " + Quoted(Join(n.owner, "/"));
    return text;
}

// Prints one line for each difference, with the field changes indented below their object, and
// ends with either the "same" line or the totals. The strings made inside the printf calls live
// until each call returns, so their c_str() pointers hold that long.
void PrintText(const DiffOptions& options, const Differences& d)
{
    std::printf("--- %s\n+++ %s\n", options.before.c_str(), options.after.c_str());
    for (const ChangedStatus& s : d.statuses)
    {
        if (s.before && s.after)
        {
            std::printf("%s changed: %s: status %s -> %s", s.after->what.c_str(), Quoted(s.after->name).c_str(),
                        s.before->status.c_str(), s.after->status.c_str());
            // The version is shown only when it differs, so a change of version alone prints an
            // equal status on both sides followed by the two versions.
            if (s.before->version != s.after->version)
                std::printf(", version %s -> %s", s.before->version.c_str(), s.after->version.c_str());
            std::printf("\n");
        }
        else
        {
            // Exactly one side is null here, so the other one describes the entry, and before
            // being present means it was removed.
            const DiffStatus& one = s.before ? *s.before : *s.after;
            std::printf("%s %s: %s, status %s\n", one.what.c_str(), s.before ? "removed" : "added",
                        Quoted(one.name).c_str(), one.status.c_str());
        }
    }
    for (const DiffObject* object : d.added)
        std::printf("object added: %s\n", ObjectText(*object).c_str());
    for (const DiffObject* object : d.removed)
        std::printf("object removed: %s\n", ObjectText(*object).c_str());
    for (const ChangedObject& c : d.changed)
    {
        // A changed object is described as the later report has it.
        std::printf("object changed: %s\n", ObjectText(*c.after).c_str());
        for (const DiffChange& change : c.changes)
        {
            // Only a change of an attribute needs a second name to say which one; other changes
            // are named by their field.
            const std::string what = change.field == "attribute" ? "attribute " + Quoted(change.attribute)
                                                                 : change.field;
            std::printf("  %s: %s -> %s\n", what.c_str(), change.before.c_str(), change.after.c_str());
        }
    }
    for (const DiffNotification* n : d.notificationsAdded)
        std::printf("notification added: %s\n", NotificationText(*n).c_str());
    for (const DiffNotification* n : d.notificationsRemoved)
        std::printf("notification removed: %s\n", NotificationText(*n).c_str());
    for (const ChangedMetric& m : d.metrics)
    {
        if (m.before && m.after)
            std::printf("metric changed: %s: %s -> %s\n", MetricText(*m.after).c_str(), ValueText(*m.before).c_str(),
                        ValueText(*m.after).c_str());
        else
        {
            const DiffMetric& one = m.before ? *m.before : *m.after;
            std::printf("metric %s: %s: %s\n", m.before ? "removed" : "added", MetricText(one).c_str(),
                        ValueText(one).c_str());
        }
    }
    if (d.Same())
        std::printf("same: no difference\n");
    else
        std::printf("summary: objects %zu added, %zu removed, %zu changed; notifications %zu added, %zu removed; "
                    "%zu metrics and %zu statuses changed\n",
                    d.added.size(), d.removed.size(), d.changed.size(), d.notificationsAdded.size(),
                    d.notificationsRemoved.size(), d.metrics.size(), d.statuses.size());
}

// ---- JSON for scripts --------------------------------------------------

std::string JsonTexts(const std::vector<std::string>& texts)
{
    std::string out = "[";
    // The comma goes before each item but the first, so an empty list gives [].
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? "," : "") + JsonQuote(texts[i]);
    return out + "]";
}

// Used where an empty text means that there is no value; texts that may rightly be empty, such as
// names, go through JsonQuote.
std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? std::string("null") : JsonQuote(text);
}

std::string JsonObject(const DiffObject& object)
{
    return "{\"class\":" + JsonOrNull(object.className) + ",\"oid\":" + JsonOrNull(object.oid) +
           ",\"name\":" + JsonQuote(object.name) + ",\"path\":" + JsonTexts(object.path) + "}";
}

std::string JsonNotification(const DiffNotification& n)
{
    return "{\"severity\":" + JsonOrNull(n.severity) + ",\"code\":" + JsonQuote(n.code) +
           ",\"message\":" + JsonQuote(n.message) + ",\"object_oid\":" + JsonOrNull(n.objectOid) +
           ",\"object_name\":" + (n.objectKey.empty() ? std::string("null") : JsonQuote(n.objectName)) +
           ",\"owner\":" + JsonTexts(n.owner) + "}";
}

// Both a missing metric and an unset one give null; the "change" member tells a script which case
// it is.
std::string JsonMetricValue(const DiffMetric* metric)
{
    return metric && metric->set ? JsonQuote(metric->value) : std::string("null");
}

// write turns one item into finished JSON text, which is inserted without further quoting.
template <class Item, class Write>
std::string JsonList(const std::vector<Item>& items, Write write)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + write(items[i]);
    return out + "]";
}

// Builds the whole object as one string and prints it as a single line. The braces of "objects"
// and "notifications" are opened and closed in separate pieces, so a member must be added before
// the piece that closes its group.
void PrintJson(const Differences& d)
{
    std::string out = "{\"same\":";
    out += d.Same() ? "true" : "false";
    out += ",\"objects\":{\"added\":" + JsonList(d.added, [](const DiffObject* o) { return JsonObject(*o); });
    out += ",\"removed\":" + JsonList(d.removed, [](const DiffObject* o) { return JsonObject(*o); });
    out += ",\"changed\":" + JsonList(d.changed, [](const ChangedObject& c) {
        std::string item = JsonObject(*c.after);
        // The closing brace is taken off so that "changes" can join the members JsonObject wrote;
        // it is put back when the item is returned.
        item.pop_back();
        item += ",\"changes\":" + JsonList(c.changes, [](const DiffChange& change) {
            const bool attribute = change.field == "attribute";
            return "{\"field\":" + JsonQuote(change.field) +
                   (attribute ? ",\"attribute\":" + JsonQuote(change.attribute) : std::string()) +
                   ",\"before\":" + JsonQuote(change.before) + ",\"after\":" + JsonQuote(change.after) + "}";
        });
        return item + "}";
    });
    out += "},\"notifications\":{\"added\":" +
           JsonList(d.notificationsAdded, [](const DiffNotification* n) { return JsonNotification(*n); });
    out += ",\"removed\":" +
           JsonList(d.notificationsRemoved, [](const DiffNotification* n) { return JsonNotification(*n); });
    out += "},\"metrics\":" + JsonList(d.metrics, [](const ChangedMetric& m) {
        // The later report supplies owner and name when it has the metric; only a removed one is
        // described from the earlier report.
        const DiffMetric& one = m.after ? *m.after : *m.before;
        const char* change = m.before && m.after ? "changed" : m.after ? "added" : "removed";
        return std::string("{\"change\":\"") + change + "\",\"owner\":" + JsonTexts(one.owner) +
               ",\"name\":" + JsonQuote(one.name) + ",\"before\":" + JsonMetricValue(m.before) +
               ",\"after\":" + JsonMetricValue(m.after) + "}";
    });
    out += ",\"statuses\":" + JsonList(d.statuses, [](const ChangedStatus& s) {
        const DiffStatus& one = s.after ? *s.after : *s.before;
        const char* change = s.before && s.after ? "changed" : s.after ? "added" : "removed";
        return std::string("{\"change\":\"") + change + "\",\"what\":" + JsonQuote(one.what) +
               ",\"name\":" + JsonQuote(one.name) +
               ",\"before\":" + (s.before ? JsonQuote(s.before->status) : std::string("null")) +
               ",\"after\":" + (s.after ? JsonQuote(s.after->status) : std::string("null")) + "}";
    });
    out += "}\n";
    // fputs prints the text as it is, so a percent sign in a name or message is not read as a
    // format.
    std::fputs(out.c_str(), stdout);
}

// Loads a report and keeps what is compared; the model goes at once, so that
// two large reports are never held together.
bool Take(const std::string& path, bool quiet, DiffState& state)
{
    // The tree is deleted when this function returns, so nothing that state keeps may point into
    // it.
    LoadedReport report;
    if (!LoadReportOrSay(report, path, quiet))
        return false;
    state.Take(report.Root());
    return true;
}

int RunDiff(const DiffOptions& options)
{
    // Both states are declared here because the differences point into them until printing is
    // done.
    DiffState before, after;
    // When the first report fails to load, the second is not read. The cause is already on
    // standard error, and nothing goes to standard output, so a script never gets half an answer.
    if (!Take(options.before, options.quiet, before) || !Take(options.after, options.quiet, after))
        return cExitError;
    const Differences differences = Compare(before, after);
    if (options.json)
        PrintJson(differences);
    else
        PrintText(options, differences);
    // The exit status depends on the comparison alone and is the same for text and JSON.
    return differences.Same() ? cExitOk : cExitNo;
}
} // namespace

void AddDiffCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<DiffOptions>();
    CLI::App* command = app.add_subcommand(
        "diff", "Compares two reports of runs: objects (matched by class and OID, or by their path of names "
                "without an OID) added, removed and changed, notifications added and removed, metrics and "
                "statuses changed.");
    command->add_option("A", options->before, "The earlier report")->required();
    command->add_option("B", options->after, "The later report")->required();
    command->add_flag("--json", options->json, "Print the differences as one JSON object");
    AddQuietOption(command, options->quiet);
    command->footer("Exit status: 0 the same, 1 different, 2 an error.\n"
                    "Example: tarvel-report diff monday.xml tuesday.xml");
    // Runs during parsing, after this function has returned; the captured shared pointer keeps the
    // options alive until then.
    command->callback([options, &status]() { status = RunDiff(*options); });
}
} // namespace tarvel_report

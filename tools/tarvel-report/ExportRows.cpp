/*
 * Turns one report into rows of newline-delimited JSON tables and puts these in place under the
 * run's identifier. ExportReport digests the file on a second thread while it loads the model, and
 * goes on only when both worked on an unchanged file. Write then claims the run, opens the tables,
 * walks the tree once and finishes the tables, in that order. During the walk, rows of runs,
 * engines, objects, notifications and metrics are written as their nodes come by, while the
 * notifications are also gathered per execution and written as groups at the end.
 */
#include "ExportRows.h"

#include "Common.h"
#include "ExportClaim.h"
#include "ExportDigest.h"
#include "ExportTable.h"
#include "ProblemGroups.h"
#include "ReportWalk.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tarvel_report
{
// The order counts twice: the places match the values of Table below, and the tables go into place
// in this order. RemoveRunTables takes the last entry for "runs", so a new table goes before it.
const char* const kExportTables[kExportTableCount] = {"engines", "objects",             "notifications",
                                                      "metrics", "notification_groups", "runs"};

namespace
{
// Places in kExportTables and in ReportExport's _tables; a change here needs the same change in
// that list, or rows land in the wrong file.
enum Table
{
    kEngines = 0,
    kObjects = 1,
    kNotifications = 2,
    kMetrics = 3,
    kGroups = 4,
    kRuns = 5
};

// The view owns nothing: it may be used only while the name in the model stays as it is.
std::string_view NameOf(const TarvelBasicNode* node)
{
    return node->GetName().View();
}

// The part after the last slash: "reports/run.xml" gives "run.xml", and a path without a slash is
// taken whole.
std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the typed form of position (from 1) of a number or boolean valued
// node: its number or flag, null when the position holds none.
void TypedValue(ExportTable& table, const TarvelBasicMetric& metric, int position)
{
    // The type of the variable handed to GetValue selects the form that is read, and a result of 0
    // means that the position held a value.
    const int kind = metric.GetValueType();
    if (kind == 1)
    {
        unsigned char flag = 0;
        if (metric.GetValue(position, flag) == 0)
            table.Boolean(flag != 0);
        else
            table.Null();
    }
    else if (kind == 2)
    {
        int number = 0;
        if (metric.GetValue(position, number) == 0)
            table.Integer(number);
        else
            table.Null();
    }
    else
    {
        // The callers let in kind 1, or kinds 2 and 4, so what is left for this branch is kind 4.
        double number = 0;
        if (metric.GetValue(position, number) == 0)
            table.Real(number);
        else
            table.Null();
    }
}

// The attribute children of an object, one per name (a later attribute of a
// name already given is left out, as the report's compact form does), so
// that the members of the row's objects are unique.
void UniqueAttributes(TarvelObject& object, std::vector<TarvelAttribute*>& attributes)
{
    attributes.clear();
    std::unordered_set<std::string_view> seen;
    // The qualified call takes the scan of TarvelBasicNode itself, whatever TarvelObject has under
    // the same name.
    for (TarvelBasicNode* child = object.TarvelBasicNode::ScanChildren(nullptr); child;
         child = object.TarvelBasicNode::ScanChildren(child))
    {
        TarvelAttribute* attribute = AsAttribute(child);
        if (attribute == nullptr)
            continue;
        const std::string_view name = NameOf(attribute);
        bool known = false;
        // Up to 16 kept attributes the names are compared one by one, which spares most objects a
        // hash set. The list never shrinks, so once it holds 16 the set is used to the end.
        if (attributes.size() < 16)
        {
            for (const TarvelAttribute* earlier : attributes)
                known = known || NameOf(earlier) == name;
        }
        else
        {
            // Runs once, when 16 attributes are kept already: their names go into the set first,
            // or a later child with one of these names would pass as new.
            if (seen.empty())
                for (const TarvelAttribute* earlier : attributes)
                    seen.insert(NameOf(earlier));
            // One step both asks and records: insert reports false in second when the name was
            // there before.
            known = !seen.insert(name).second;
        }
        if (!known)
            attributes.push_back(attribute);
    }
}

// The property words of an object as an array of texts.
void PropertyArray(ExportTable& table, const TarvelBaseObject& object)
{
    table.BeginArray();
    // An object without property words gives an empty array, not null.
    ForEachPropertyWord(object, [&table](const char* data, std::size_t size) { table.Text(data, size); });
    table.EndArray();
}

// The attributes as one object of a row: name -> text (several positions as
// an array of texts, null when not set); with typedKinds only the attributes
// of those kinds (a bit set of value kinds), with their typed values.
void AttributeMembers(ExportTable& table, const std::vector<TarvelAttribute*>& attributes, int typedKinds)
{
    table.BeginObject();
    for (const TarvelAttribute* attribute : attributes)
    {
        // The kinds are single bits: with 2 | 4 an attribute of kind 2 stays (2 & 6 is 2) and one
        // of kind 1 is left out (1 & 6 is 0). Zero means no filter and text values.
        if (typedKinds != 0 && (attribute->GetValueType() & typedKinds) == 0)
            continue;
        table.MemberText(NameOf(attribute));
        // An attribute that is not set keeps its name with null, so that a reader can tell it from
        // one the object does not have.
        if (attribute->IsValueSet() == 0)
            table.Null();
        else if (attribute->IsArrayOfValues() != 0)
        {
            if (typedKinds == 0)
                table.TextArray(ValueTexts(*attribute));
            else
            {
                table.BeginArray();
                // Positions count from 1. One without a value becomes null instead of being
                // skipped, so the later values keep their places.
                for (int position = 1; position <= attribute->GetNumberOfValues(); ++position)
                    TypedValue(table, *attribute, position);
                table.EndArray();
            }
        }
        else if (typedKinds == 0)
            table.Text(attribute->GetValue());
        else
            TypedValue(table, *attribute, 1);
    }
    table.EndObject();
}

void NameOrNull(ExportTable& table, const TarvelBasicNode* node)
{
    if (node == nullptr)
        table.Null();
    else
        table.Text(NameOf(node));
}

// The rows of one run. Open, Walk and Finish are called once each and in this order; Walk and
// Finish use the tables without a check, so they must not follow an Open that returned false.
class ReportExport
{
  public:
    ReportExport(const std::string& runId, const std::string& report) : _runId(runId), _report(report) {}

    bool Open(const std::string& directory)
    {
        for (int i = 0; i < kExportTableCount; ++i)
        {
            // The path must be the one TablePath in ExportClaim.cpp builds, since removing a run
            // and clearing up after a kill find the files by it. The nothrow form gives a null
            // pointer when memory is short, tested below.
            _tables[i].reset(new (std::nothrow)
                                 ExportTable(directory + "/" + kExportTables[i] + "/" + _runId + ".ndjson"));
            if (!_tables[i])
                return false;
        }
        return true;
    }

    void Walk(TarvelBasicNode* root)
    {
        ReportWalk walk(root);
        bool executions = false;
        while (TarvelBasicNode* node = walk.Next())
        {
            // The type code selects the case, and the cast has the last word: a node whose cast
            // gives null writes no row.
            switch (node->GetType())
            {
            case TarvelBasicNode::ExecutionCode:
                if (TarvelExecution* execution = AsExecution(node))
                {
                    Run(execution);
                    executions = true;
                }
                break;
            case TarvelBasicNode::EngineCode:
                if (TarvelEngine* engine = AsEngine(node))
                    Engine(walk, *engine);
                break;
            case TarvelBasicNode::ObjectCode:
                if (TarvelObject* object = AsObject(node))
                    Object(walk, *object);
                break;
            case TarvelBasicNode::NotificationCode:
                if (TarvelNotification* notification = AsNotification(node))
                    Notification(walk, *notification);
                break;
            case TarvelBasicNode::MetricCode:
                if (TarvelMetric* metric = AsMetric(node))
                    Metric(walk, *metric);
                break;
            default:
                // Attributes and options are written with the node they
                // belong to, or not at all; the notifications below them
                // are rows of their own.
                break;
            }
        }
        // A report without an execution still is a run of the export.
        if (!executions)
            Run(nullptr);
        // Counts of a group are final only when the last node has been seen, so these rows come
        // after the walk.
        Groups();
    }

    // Puts the tables in place, each synced and renamed in turn, "runs"
    // last. A run whose tables cannot all be put in place leaves none of
    // them: once one fails, the others are dropped (their temporary files go
    // with them) and those already in place are removed, "runs" first. A run
    // of which no table went into place leaves the folder as it was. False,
    // with the cause in error, when the run is not exported.
    bool Finish(const std::string& directory, ExportClaim& claim, std::string& error)
    {
        // Must come before the first table is renamed: FinishKilledExports removes a run's tables
        // only when its claim says they were being placed, so a kill after a rename would
        // otherwise leave part of a run.
        claim.Placing();
        bool done = true;
        bool placed = false;
        for (auto& table : _tables)
        {
            if (!done)
                table->Abort();
            else if (table->Finish() == 0)
                placed = true;
            else
            {
                // From here on the loop only aborts. If "metrics" fails, for example, engines,
                // objects and notifications are in place already, notification_groups and runs are
                // dropped, and the three are removed below.
                done = false;
                error = "the table " + table->Path() + " " + WriteFailure(table->Path(), table->Cause());
            }
        }
        // Once marked as placed, the run survives a kill that comes before the claim's file is
        // gone. In the failing case the mark stays at placing, so that a kill during the removal
        // lets the next export complete it.
        if (done)
            claim.Placed();
        else if (placed)
            RemoveRunTables(directory, _runId);
        return done;
    }

  private:
    // Begins a row with the members that the tables share; the caller adds its own and must close
    // the row with EndRow.
    ExportTable& Start(Table table, const TarvelExecution* execution)
    {
        ExportTable& out = *_tables[table];
        out.BeginRow();
        out.Member("run_id");
        out.Text(_runId);
        // Run writes the execution itself, after the schema version and the report; writing it
        // here too would give the row that member twice.
        if (table == kRuns)
            return out;
        out.Member("execution");
        NameOrNull(out, execution);
        return out;
    }

    // Null stands for a report without an execution: the row then has null for execution, version
    // and status. A report with several executions gives several rows with the same run_id.
    void Run(const TarvelExecution* execution)
    {
        ExportTable& out = Start(kRuns, nullptr);
        out.Member("schema_version");
        out.Integer(kExportSchemaVersion);
        out.Member("report");
        out.Text(_report);
        out.Member("execution");
        NameOrNull(out, execution);
        out.Member("version");
        if (execution)
            out.Text(execution->GetVersion());
        else
            out.Null();
        out.Member("status");
        if (execution)
            out.Text(StatusName(execution->GetStatus()));
        else
            out.Null();
        out.EndRow();
    }

    void Engine(const ReportWalk& walk, const TarvelEngine& engine)
    {
        ExportTable& out = Start(kEngines, walk.Execution());
        out.Member("name");
        out.Text(NameOf(&engine));
        out.Member("status");
        out.Text(StatusName(engine.GetStatus()));
        out.EndRow();
    }

    void Object(const ReportWalk& walk, TarvelObject& object)
    {
        ExportTable& out = Start(kObjects, walk.Execution());
        out.Member("oid");
        const QelString oid = object.GetOid();
        // A missing OID is written as null, which keeps it apart from an empty text.
        if (oid.IsNull())
            out.Null();
        else
            out.Text(oid.CastToCharPtr(), static_cast<std::size_t>(oid.GetLengthInChar()));
        out.Member("name");
        out.Text(NameOf(&object));
        out.Member("class");
        NameOrNull(out, object.GetObjectClass());
        out.Member("type");
        out.Text(TarvelBaseObject::GetObjectTypeName(object.GetObjectType()));
        out.Member("operation");
        out.TextOrNull(object.GetOperation().View());
        out.Member("properties");
        PropertyArray(out, object);
        // The list is a member only to reuse its memory from object to object; UniqueAttributes
        // empties it first.
        std::vector<TarvelAttribute*>& attributes = _attributes;
        UniqueAttributes(object, attributes);
        out.Member("attributes");
        // The same list is written three times. A set attribute of kind 2 appears with its text in
        // "attributes" and with its number in "attribute_numbers", and is absent from
        // "attribute_booleans".
        AttributeMembers(out, attributes, 0);
        out.Member("attribute_numbers");
        AttributeMembers(out, attributes, 2 | 4);
        out.Member("attribute_booleans");
        AttributeMembers(out, attributes, 1);
        out.EndRow();
    }

    void Notification(const ReportWalk& walk, const TarvelNotification& notification)
    {
        int severity = 0;
        QelUnicodeString code, message;
        notification.GetNotification(severity, code, message);
        ExportTable& out = Start(kNotifications, walk.Execution());
        out.Member("severity");
        // A severity without a name is written as null; its number still goes to the group below.
        if (const char* name = SeverityName(severity))
            out.Text(name, std::char_traits<char>::length(name));
        else
            out.Null();
        out.Member("code");
        out.Text(code);
        out.Member("message");
        out.Text(message);
        // Null for a notification that is not under an object; both object members are then null.
        const TarvelObject* object = walk.Object();
        out.Member("object_oid");
        if (object == nullptr || object->GetOid().IsNull())
            out.Null();
        else
        {
            const QelString oid = object->GetOid();
            out.Text(oid.CastToCharPtr(), static_cast<std::size_t>(oid.GetLengthInChar()));
        }
        out.Member("object_name");
        NameOrNull(out, object);
        out.EndRow();

        // The group counts its objects by what ConcernedObject gives, not by the walk's object
        // used in the row above. The address serves only as an identity. The example is left empty
        // because Groups writes none.
        const TarvelBaseObject* concerned = ConcernedObject(&notification);
        GroupsOf(walk.Execution())
            .Add(severity, code.View(), message.View(), reinterpret_cast<std::uintptr_t>(concerned),
                 [] { return GroupExample(); });
    }

    // The notifications of each execution (null: outside any), grouped, in
    // the order in which the executions first raise one.
    ProblemGroups& GroupsOf(const TarvelExecution* execution)
    {
        // Compares execution pointers, with null as an entry like the others. The reference
        // returned holds only until the next new execution, since adding an entry may move those
        // before it; Notification uses it at once.
        for (auto& groups : _groups)
            if (groups.first == execution)
                return groups.second;
        _groups.emplace_back(execution, ProblemGroups());
        return _groups.back().second;
    }

    void Groups()
    {
        // Reads names from the executions the entries point to, so the model must still be there.
        // Within an execution the rows follow the order of Sorted.
        for (const auto& groups : _groups)
            for (const ProblemGroup& group : groups.second.Sorted())
            {
                ExportTable& out = Start(kGroups, groups.first);
                out.Member("severity");
                if (const char* name = SeverityName(group.severity))
                    out.Text(name);
                else
                    out.Null();
                out.Member("code");
                out.Text(group.code);
                out.Member("count");
                out.Integer(group.count);
                out.Member("objects");
                out.Integer(group.objects);
                out.Member("message");
                out.Text(group.message);
                out.EndRow();
            }
    }

    void Metric(const ReportWalk& walk, const TarvelMetric& metric)
    {
        ExportTable& out = Start(kMetrics, walk.Execution());
        out.Member("owner");
        out.TextArray(walk.OwnerNames());
        out.Member("name");
        out.Text(NameOf(&metric));
        out.Member("label");
        out.TextOrNull(metric.GetNlsLabel().View());
        QelUnicodeString kind;
        metric.GetValueTypeName(kind);
        out.Member("kind");
        out.Text(kind);
        const bool set = metric.IsValueSet() != 0;
        // Tells an array from a single value. An array fills "values" with one text per position
        // and leaves both typed members null, even when it has just one position.
        const bool several = set && metric.IsArrayOfValues() != 0;
        out.Member("value");
        if (set)
            out.Text(metric.GetValue());
        else
            out.Null();
        out.Member("values");
        if (several)
            out.TextArray(ValueTexts(metric));
        else
            out.Null();
        const int valueKind = metric.GetValueType();
        // Typed members need exactly one value. A single metric of kind 2 holding 5 gives
        // value_number 5, with null for "values" and value_boolean.
        const bool single = set && !several && metric.GetNumberOfValues() == 1;
        out.Member("value_number");
        if (single && (valueKind == 2 || valueKind == 4))
            TypedValue(out, metric, 1);
        else
            out.Null();
        out.Member("value_boolean");
        if (single && valueKind == 1)
            TypedValue(out, metric, 1);
        else
            out.Null();
        out.EndRow();
    }

    std::string _runId;
    std::string _report;
    // Null until Open has made them; the index is a Table value.
    std::unique_ptr<ExportTable> _tables[kExportTableCount];
    std::vector<TarvelAttribute*> _attributes;
    // A vector and not a map, to keep the order in which the executions first raised a
    // notification. The executions belong to the model.
    std::vector<std::pair<const TarvelExecution*, ProblemGroups>> _groups;
};

ExportOutcome Write(const LoadedReport& loaded, const std::string& report, const std::string& runId,
                    const std::string& directory, std::string& error)
{
    // Declared before the rows so that it is destroyed after them: the claim's file still marks
    // the run while unfinished tables are being dropped.
    ExportClaim claim;
    if (!claim.Take(directory, runId, error))
        return kNotWritten;
    ReportExport rows(runId, FileName(report));
    if (!rows.Open(directory))
    {
        error = "cannot allocate the tables' buffers";
        return kNotWritten;
    }
    rows.Walk(loaded.Root());
    if (!rows.Finish(directory, claim, error))
        return kNotWritten;
    return kExported;
}
} // namespace

// The model is handed back through model and outlives the call, so the caller decides when its
// memory goes. On kUnreadable and kNotWritten the cause is in error.
ExportOutcome ExportReport(const std::string& report, const std::string& directory, bool quiet,
                           std::unique_ptr<LoadedReport>& model, std::string& error)
{
    // The report is read twice, by the digest and by the load, side by side:
    // a report replaced in between would give rows under another report's
    // identifier, so the file must be the same one before and after.
    struct stat before{};
    // Taken before either reader opens the file, so that a change at any time during the reads
    // shows in the comparison below.
    if (stat(report.c_str(), &before) != 0)
    {
        error = std::strerror(errno);
        return kUnreadable;
    }
    std::string runId, digestError;
    bool digested = false;
    std::thread digest;
    try
    {
        // The thread writes to locals of this function; none of them may be read before the join
        // below.
        digest = std::thread([&] { digested = DigestFile(report, runId, digestError); });
    }
    catch (const std::exception&)
    {
        // No thread could be started: the digest is made here, before the load instead of beside
        // it.
        digested = DigestFile(report, runId, digestError);
    }
    // The new report is allocated before reset frees the old one, so a caller who wants one model
    // at a time empties model first, as Work does.
    model.reset(new (std::nothrow) LoadedReport);
    LoadedReport* loaded = model.get();
    const bool load = loaded != nullptr && loaded->Load(report, error, quiet);
    if (digest.joinable())
        digest.join();
    struct stat after{};
    // A file put in its place shows by inode or device, one rewritten in place by size or time. If
    // the second stat fails, the file counts as changed.
    const bool same = stat(report.c_str(), &after) == 0 && after.st_ino == before.st_ino &&
                      after.st_dev == before.st_dev && after.st_size == before.st_size &&
                      after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                      after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    // Looked at only when both reads worked; otherwise the cause of the failed read is the one
    // reported.
    if (load && digested && !same)
    {
        error = "the report changed while it was read";
        return kUnreadable;
    }
    // Keeps the two failures apart for StatusOf: a report that could not be read ends in exit
    // status 1, tables that could not be written in 2.
    const ExportOutcome outcome = load && digested ? Write(*loaded, report, runId, directory, error) : kUnreadable;
    // A failed load has put its cause in error already, and that one stays when the digest failed
    // too. Without a LoadedReport no load ran, so the lack of memory is named here.
    if (load && !digested)
        error = digestError;
    else if (loaded == nullptr)
        error = std::strerror(ENOMEM);
    return outcome;
}
} // namespace tarvel_report

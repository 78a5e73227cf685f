// tarvel-report summary: what a run did, in a few lines or one JSON object.

#include "Commands.h"
#include "Common.h"
#include "ProblemGroups.h"
#include "ReportWalk.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvel_report
{
namespace
{
// Notification severities, in the order they are counted and listed.
const int cSeverityCodes[] = {1, 2, 4, 8, 16, 32};
// Must equal the number of entries in cSeverityCodes: the loops over that table and the size of
// bySeverity both rest on it.
constexpr int cSeverityCount = 6;
constexpr int cError = 16;
constexpr int cFatal = 32;
// Problems listed with the object they concern.
constexpr size_t cListedProblems = 10;
// Problem groups listed in the text form (the JSON form lists them all).
constexpr size_t cListedGroups = 10;

// Position of a severity in cSeverityCodes, which is also its slot in Summary::bySeverity: 8 gives
// 3. A code outside the table gives -1, which must not be used as an index.
int SeverityIndex(int severity)
{
    for (int i = 0; i < cSeverityCount; ++i)
        if (cSeverityCodes[i] == severity)
            return i;
    return -1;
}

// The state of one execution or engine; for an engine Collect leaves version empty.
struct RunStatus
{
    std::string name;
    std::string version; // executions only
    int status = 0;
};

// One entry of the list of first errors. The texts are copies, and the object fields stay empty
// when the notification has no father.
struct Problem
{
    int severity = 0;
    std::string name;
    std::string message;
    std::string objectName;
    std::string objectOid;
};

// All that one pass of Collect gathers. GateFailure, PrintText and PrintJson only read it, so the
// output and the gate judge the same counts.
struct Summary
{
    std::vector<RunStatus> executions;
    std::vector<RunStatus> engines;
    long objects = 0;
    // Indexed by object type, 0 to 8; Collect counts a type outside that range in slot 0.
    long objectsByType[9] = {};
    // Sorted by operation name, which gives both output forms a fixed order. An object without an
    // operation is counted under the empty key.
    std::map<std::string, long> objectsByOperation;
    long classes = 0, classAttributes = 0, attributes = 0, metrics = 0, options = 0, mappings = 0, dataSources = 0;
    // The sum of all bySeverity slots and otherSeverity, so the named severities can add up to
    // less than this total.
    long notifications = 0;
    long bySeverity[cSeverityCount] = {};
    long otherSeverity = 0;
    std::vector<Problem> problems;
    ProblemGroups groups;
};

// The object a notification is about: its nearest object or mapping above
// it; for a notification of the run itself, its father.
TarvelNode* ConcernedNode(const TarvelNode* notification)
{
    // Unlike ConcernedObject, this goes by the type code alone and falls back to the father, so a
    // notification of the run still gets a name in the error list. The result is null only for a
    // node without a father.
    for (TarvelNode* father = notification->GetFather(); father; father = father->GetFather())
        if (father->IsOfType(TarvelBasicNode::BaseObjectCode))
            return father;
    return notification->GetFather();
}

// Fills summary in a single scan of the tree. Each node is counted in at most one branch of the
// chain below, and notifications also feed the groups and the list of first errors.
void Collect(TarvelNode* root, Summary& summary)
{
    int depth = 0;
    // Null starts the scan, and each later call resumes from the node given last. depth is only
    // handed from call to call and not read here.
    for (TarvelNode* node = root->ScanTree(TarvelBasicNode::NodeCode, nullptr, depth); node;
         node = root->ScanTree(TarvelBasicNode::NodeCode, node, depth))
    {
        const int type = node->GetType();
        // The type code is compared first, so the class check runs only for candidates. A node
        // whose code says object but whose class does not is not counted as one.
        if (const TarvelObject* object = type == TarvelBasicNode::ObjectCode ? AsObject(node) : nullptr)
        {
            ++summary.objects;
            const int objectType = object->GetObjectType();
            // A type of 12, say, goes to slot 0 instead of past the end of the array, so the slots
            // still add up to the object total.
            ++summary.objectsByType[objectType >= 0 && objectType <= 8 ? objectType : 0];
            ++summary.objectsByOperation[object->GetOperation().UTF8()];
        }
        else if (type == TarvelBasicNode::MappingCode)
            ++summary.mappings;
        else if (type == TarvelBasicNode::AttributeCode)
            ++summary.attributes;
        else if (type == TarvelBasicNode::MetricCode)
            ++summary.metrics;
        else if (type == TarvelBasicNode::OptionCode)
            ++summary.options;
        else if (type == TarvelBasicNode::ClassObjectCode)
            ++summary.classes;
        else if (type == TarvelBasicNode::ClassAttributeCode)
            ++summary.classAttributes;
        else if (type == TarvelBasicNode::DataSourceCode)
            ++summary.dataSources;
        else if (const TarvelExecution* execution = type == TarvelBasicNode::ExecutionCode ? AsExecution(node) : nullptr)
        {
            summary.executions.push_back({node->GetName().UTF8(), execution->GetVersion().UTF8(), execution->GetStatus()});
        }
        else if (const TarvelEngine* engine = type == TarvelBasicNode::EngineCode ? AsEngine(node) : nullptr)
            summary.engines.push_back({node->GetName().UTF8(), std::string(), engine->GetStatus()});
        else if (const TarvelNotification* notification =
                     type == TarvelBasicNode::NotificationCode ? AsNotification(node) : nullptr)
        {
            int severity = 0;
            QelUnicodeString name, message;
            notification->GetNotification(severity, name, message);
            ++summary.notifications;
            // Grouping needs a real object, so this is null for a notification of the run. It then
            // reaches Add as 0: the notification is counted, but no object is, and the lambda is
            // not called.
            const TarvelBaseObject* grouped = ConcernedObject(node);
            summary.groups.Add(severity, name.View(), message.View(), reinterpret_cast<std::uintptr_t>(grouped),
                               [grouped] { return ExampleOf(*grouped); });
            const int index = SeverityIndex(severity);
            if (index < 0)
                ++summary.otherSeverity;
            else
                ++summary.bySeverity[index];
            // Keeps the first ten of severity 16 or 32 in scan order; a later fatal one does not
            // displace an earlier error. The groups still count those left out.
            if ((severity == cError || severity == cFatal) && summary.problems.size() < cListedProblems)
            {
                Problem problem{severity, name.UTF8(), message.UTF8(), std::string(), std::string()};
                if (const TarvelNode* concerned = ConcernedNode(node))
                {
                    problem.objectName = concerned->GetName().UTF8();
                    problem.objectOid = concerned->GetOid().CastToCharPtr();
                }
                summary.problems.push_back(problem);
            }
        }
    }
}

// Levels of --fail-on: a notification of at least that severity, or a run
// status at least as bad, fails the gate.
struct Gate
{
    // In lower case, since RunSummary lowers the user's word before it compares.
    const char* name;
    int severity; // lowest failing notification severity
    int status;   // lowest failing execution or engine status
};
// Severities and run statuses use different scales, so each level has a threshold for both:
// "error" fails on a severity from 16 or a status from 4. The names must match those accepted by
// --fail-on, because a level not found here would let the run pass without a word.
const Gate cGates[] = {{"warning", 8, 2}, {"error", 16, 4}, {"fatal", 32, 8}};

// Why the gate fails, or "" when it passes.
std::string GateFailure(const Summary& summary, const Gate& gate)
{
    // The first failing run in scan order gives the reason. Statuses above 8 are left out: at
    // level "error", 4 and 8 fail while 2 and 16 pass.
    for (const RunStatus& run : summary.executions)
        if (run.status >= gate.status && run.status <= 8)
            return "execution " + run.name + " has status " + StatusName(run.status);
    for (const RunStatus& run : summary.engines)
        if (run.status >= gate.status && run.status <= 8)
            return "engine " + run.name + " has status " + StatusName(run.status);
    // Notifications are looked at only when no execution or engine has failed the gate, so the
    // reason names a run first.
    long count = 0;
    std::string worst;
    for (int i = 0; i < cSeverityCount; ++i)
        if (cSeverityCodes[i] >= gate.severity && summary.bySeverity[i] > 0)
        {
            count += summary.bySeverity[i];
            // The codes ascend, so the last one assigned is the most severe. At level "warning",
            // three notifications of 8 and one of 32 give a count of 4 and the name of 32 as the
            // worst.
            worst = SeverityName(cSeverityCodes[i]);
        }
    if (count > 0)
        return std::to_string(count) + " notification" + (count == 1 ? "" : "s") + " of severity " + gate.name +
               " or worse (worst " + worst + ")";
    return std::string();
}

// Writes the form for people: object types with no objects are left out and long lists are cut,
// where PrintJson keeps them whole.
void PrintText(const std::string& file, const Summary& s)
{
    std::printf("Report %s\n", file.c_str());
    for (const RunStatus& run : s.executions)
        std::printf("Execution %s  version %s  status %s\n", run.name.c_str(), run.version.c_str(),
                    StatusName(run.status));
    for (const RunStatus& run : s.engines)
        std::printf("Engine %s  status %s\n", run.name.c_str(), StatusName(run.status));

    std::printf("Objects: %ld\n", s.objects);
    std::string line;
    for (int type = 0; type <= 8; ++type)
        if (s.objectsByType[type] > 0)
            line += (line.empty() ? "" : ", ") + TarvelBaseObject::cObjectTypeName[type].UTF8() + " " +
                    std::to_string(s.objectsByType[type]);
    if (!line.empty())
        std::printf("  by type: %s\n", line.c_str());
    line.clear();
    for (const auto& operation : s.objectsByOperation)
        line += (line.empty() ? "" : ", ") + (operation.first.empty() ? std::string("(none)") : operation.first) +
                " " + std::to_string(operation.second);
    if (!line.empty())
        std::printf("  by operation: %s\n", line.c_str());
    std::printf("Classes: %ld, class attributes: %ld, attributes: %ld, metrics: %ld, options: %ld, mappings: %ld, "
                "data sources: %ld\n",
                s.classes, s.classAttributes, s.attributes, s.metrics, s.options, s.mappings, s.dataSources);

    line.clear();
    // Zero counts are listed too. SeverityName can return null, which std::string cannot take, so
    // only codes from the table are passed.
    for (int i = 0; i < cSeverityCount; ++i)
        line += (i ? ", " : "") + std::string(SeverityName(cSeverityCodes[i])) + " " + std::to_string(s.bySeverity[i]);
    std::printf("Notifications: %ld (%s)\n", s.notifications, line.c_str());
    const std::vector<ProblemGroup> groups = s.groups.Sorted();
    if (!groups.empty())
    {
        std::printf("Problem groups: %zu (by severity and code, the most severe and frequent first)\n",
                    groups.size());
        for (std::size_t i = 0; i < groups.size() && i < cListedGroups; ++i)
        {
            const ProblemGroup& g = groups[i];
            // A group of severity 0 has no name; the null must be replaced before it reaches
            // printf's %s.
            const char* severity = SeverityName(g.severity);
            std::printf("  %lld x %s %s (%lld object%s): %s\n", g.count, severity ? severity : "(no severity)",
                        g.code.c_str(), g.objects, g.objects == 1 ? "" : "s", g.message.c_str());
        }
        // With 13 groups, ten are printed and this line says "and 3 more".
        if (groups.size() > cListedGroups)
            std::printf("  and %zu more (summary --json lists every group)\n", groups.size() - cListedGroups);
    }
    if (!s.problems.empty())
    {
        std::printf("First errors:\n");
        for (const Problem& p : s.problems)
            std::printf("  %s %s: %s (object %s, OID %s)\n", SeverityName(p.severity), p.name.c_str(),
                        p.message.c_str(), p.objectName.c_str(), p.objectOid.empty() ? "none" : p.objectOid.c_str());
    }
}

// Builds the whole object in one string and writes it at the end as a single line. Names and
// messages from the report go through JsonQuote, since they may hold quotes or control characters.
void PrintJson(const std::string& file, const Summary& s)
{
    std::string out = "{\"file\":" + JsonQuote(file) + ",\"executions\":[";
    for (size_t i = 0; i < s.executions.size(); ++i)
        out += std::string(i ? "," : "") + "{\"name\":" + JsonQuote(s.executions[i].name) +
               ",\"version\":" + JsonQuote(s.executions[i].version) + ",\"status\":\"" +
               StatusName(s.executions[i].status) + "\"}";
    out += "],\"engines\":[";
    for (size_t i = 0; i < s.engines.size(); ++i)
        out += std::string(i ? "," : "") + "{\"name\":" + JsonQuote(s.engines[i].name) + ",\"status\":\"" +
               StatusName(s.engines[i].status) + "\"}";
    out += "],\"objects\":{\"total\":" + std::to_string(s.objects) + ",\"byType\":{";
    // All nine types are written, zeros included, so a script finds the same keys for each report.
    for (int type = 0; type <= 8; ++type)
        out += std::string(type ? "," : "") + JsonQuote(TarvelBaseObject::cObjectTypeName[type].UTF8()) + ":" +
               std::to_string(s.objectsByType[type]);
    out += "},\"byOperation\":{";
    // A map has no index to test for the first element, so a flag decides on the comma.
    bool first = true;
    for (const auto& operation : s.objectsByOperation)
    {
        out += std::string(first ? "" : ",") + JsonQuote(operation.first) + ":" + std::to_string(operation.second);
        first = false;
    }
    out += "}},\"classes\":" + std::to_string(s.classes) + ",\"classAttributes\":" + std::to_string(s.classAttributes) +
           ",\"attributes\":" + std::to_string(s.attributes) + ",\"metrics\":" + std::to_string(s.metrics) +
           ",\"options\":" + std::to_string(s.options) + ",\"mappings\":" + std::to_string(s.mappings) +
           ",\"dataSources\":" + std::to_string(s.dataSources) +
           ",\"notifications\":{\"total\":" + std::to_string(s.notifications) + ",\"bySeverity\":{";
    for (int i = 0; i < cSeverityCount; ++i)
        out += std::string(i ? "," : "") + "\"" + SeverityName(cSeverityCodes[i]) + "\":" +
               std::to_string(s.bySeverity[i]);
    out += "}},\"problems\":[";
    for (size_t i = 0; i < s.problems.size(); ++i)
    {
        const Problem& p = s.problems[i];
        out += std::string(i ? "," : "") + "{\"severity\":\"" + SeverityName(p.severity) +
               "\",\"name\":" + JsonQuote(p.name) + ",\"message\":" + JsonQuote(p.message) +
               ",\"object\":{\"name\":" + JsonQuote(p.objectName) + ",\"oid\":" + JsonQuote(p.objectOid) + "}}";
    }
    out += "],\"groups\":[";
    // Every group is written here, in the same order as in the text form, without the limit of
    // ten.
    const std::vector<ProblemGroup> groups = s.groups.Sorted();
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        const ProblemGroup& g = groups[i];
        const char* severity = SeverityName(g.severity);
        // A group without a severity name gets the bare JSON null, not the string "null"; the
        // quotes are therefore added only in the other case.
        out += std::string(i ? "," : "") + "{\"severity\":" + (severity ? "\"" + std::string(severity) + "\"" : "null") +
               ",\"code\":" + JsonQuote(g.code) + ",\"count\":" + std::to_string(g.count) +
               ",\"objects\":" + std::to_string(g.objects) + ",\"message\":" + JsonQuote(g.message) + "}";
    }
    out += "]}\n";
    // fputs takes the text as it is, so a percent sign in a message is not read as a format.
    std::fputs(out.c_str(), stdout);
}

struct SummaryOptions : ReportOptions
{
    bool json = false;
    std::string failOn;
};

// Loads, collects, prints, then judges the gate: the summary is printed in full even when the gate
// fails. A report that cannot be loaded ends with cExitError before anything is collected.
int RunSummary(const SummaryOptions& options)
{
    LoadedReport report;
    if (!LoadReportOrSay(report, options.report, options.quiet))
        return cExitError;
    Summary summary;
    Collect(report.Root(), summary);
    if (options.json)
        PrintJson(options.report, summary);
    else
        PrintText(options.report, summary);
    // Standard output may be buffered; flushing it now puts the summary ahead of the gate's error
    // line when both streams go to the same place.
    std::fflush(stdout);
    int status = cExitOk;
    if (!options.failOn.empty())
    {
        std::string level = options.failOn;
        // The option accepts any case, so "ERROR" has to become "error" to match a gate. The cast
        // to unsigned char is needed because tolower is undefined for negative values other than
        // EOF.
        for (char& c : level)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const Gate& gate : cGates)
            if (level == gate.name)
            {
                const std::string failure = GateFailure(summary, gate);
                if (!failure.empty())
                {
                    PrintError(options.report, "fail-on " + level + ": " + failure);
                    // Set only when GateFailure gives a reason; an empty string leaves the status
                    // at cExitOk.
                    status = cExitGate;
                }
            }
    }
    return status;
}
} // namespace

void AddSummaryCommand(CLI::App& app, int& status)
{
    // CLI11 keeps references to the option fields and fills them while parsing, after this
    // function has returned, so they live on the heap and not on this stack.
    auto options = std::make_shared<SummaryOptions>();
    CLI::App* command = AddReportCommand(
        app, status, options, "summary", "Show what a run did: statuses, counts, problem groups and the first errors",
        "Example:\n  tarvel-report summary run.xml --fail-on error\n\n"
        "Exit status: 0 done, 2 error, 3 the --fail-on level was reached.",
        RunSummary);
    command->add_flag("--json", options->json, "Print one JSON object for scripts");
    // Without this option failOn stays empty and RunSummary skips the gate. A word outside the
    // three levels is refused during parsing, before a report is loaded.
    command->add_option("--fail-on", options->failOn,
                        "Exit with status 3 when a notification, execution or engine status reaches this level")
        ->check(CLI::IsMember({"warning", "error", "fatal"}, CLI::ignore_case));
}
} // namespace tarvel_report

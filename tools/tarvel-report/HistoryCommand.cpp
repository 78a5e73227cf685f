// tarvel-report history: the reports of a series of runs (one execution
// name) side by side, as one self-contained page made by the installed style
// sheet, or as one JSON object: a row per run, the errors and warnings per
// run, the problem groups each run brought, lost, grew or shrank against the
// run before, and the objects that failed again.
//
// Reports are loaded one at a time and only what the history shows is kept
// of each, so that memory is that of the largest report.

#include "Commands.h"
#include "Common.h"
#include "HistoryRuns.h"
#include "HtmlStyleSheet.h"
#include "HtmlTransform.h"
#include "ReportWalk.h"
#include "XmlText.h"

#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tarvel_report
{
namespace
{
// Reads the named reports one by one into a HistorySeries and writes the whole series once at the
// end. The command line fills a HistoryOptions, RunHistory loads each report, picks the execution
// that belongs to the series and adds it, then puts the runs in order. From the ordered series
// either Json builds one string for WriteText, or Document builds an XML tree that WritePage turns
// into the page with the style sheet. Both forms number runs from 1 while HistorySeries is indexed
// from 0, and both need the runs ordered first, since changes are taken between neighbours.
const char* const cPageNamespace = "urn:tarvel-report:page";
// Severity names in the order of SeverityRank; the last stands for none.
const char* const cRankNames[cHistorySeverities] = {"Fatal", "Error", "Warning", "Info", "Debug", "Trace", "Unknown"};

// Filled while the command line is parsed and read by RunHistory from the subcommand's callback,
// so it has to outlive the function that registers the options.
struct HistoryOptions
{
    std::vector<std::string> reports;
    // Empty when the option is not given; RunHistory then uses "-", which WriteText takes as
    // standard output.
    std::string out;
    bool json = false;
    bool quiet = false;
};

// The part after the last slash: "nightly/a.xml" gives "a.xml", and a path without a slash is
// returned whole.
std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first execution of a loaded report named name (any name when name is
// empty); null when there is none.
TarvelExecution* FindExecution(TarvelBasicNode* root, const std::string& name)
{
    // The root may itself be the execution, so it is tried before the walk. The pointer returned
    // belongs to the loaded report and is of use only while that report lives.
    if (TarvelExecution* execution = AsExecution(root))
        if (name.empty() || execution->GetName().View() == name)
            return execution;
    ReportWalk walk(root);
    while (TarvelBasicNode* node = walk.Next())
    {
        TarvelExecution* execution = node->GetType() == TarvelBasicNode::ExecutionCode ? AsExecution(node) : nullptr;
        if (!execution)
            continue;
        if (name.empty() || execution->GetName().View() == name)
            return execution;
        // An execution of another name is passed over together with what lies below it, so one
        // nested inside it is not found.
        walk.SkipChildren();
    }
    return nullptr;
}

// A number as the page and the JSON form write it: an integer without a
// fraction, else the shortest text that reads back.
std::string NumberText(double value)
{
    // JSON has no NaN or infinity, hence null.
    if (!std::isfinite(value))
        return "null";
    char text[40];
    // Below 1e15 a double holds each integer exactly, and the digits fit the buffer with room to
    // spare. A larger whole number takes the other branch: 1e15 becomes "1e+15".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
    {
        // Precision grows until the text reads back as the same double. 0.1 stops at once with 6
        // digits, while 12.3456789 passes 12.3457, 12.34568 and 12.345679 before 9 digits give it
        // back. 17 digits are enough for any double, so the loop cannot end without a match.
        for (int digits = 6; digits <= 17; ++digits)
        {
            std::snprintf(text, sizeof text, "%.*g", digits, value);
            if (std::strtod(text, nullptr) == value)
                break;
        }
    }
    return text;
}

// The result is a finished JSON value, quotes included, so it must not go through JsonQuote again.
// A severity without a name becomes a bare null.
std::string SeverityOrNull(int severity)
{
    const char* name = SeverityName(severity);
    return name ? "\"" + std::string(name) + "\"" : std::string("null");
}

// Writes text to out ("-": standard output) through the library's save
// path: a file is written beside its final name and put in place whole.
bool WriteText(const std::string& out, const std::string& text, std::string& error)
{
    if (out == "-")
    {
        // Output to stdout is buffered, so a full disk may show only at the flush; both calls must
        // succeed before the text counts as written.
        if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
            return true;
        error = "cannot write to standard output";
        return false;
    }
    SavedFile file(out);
    // Finish runs only after the whole text was accepted, so a failed Append never puts a partial
    // file in place.
    if (file.Append(text.data(), text.size()) && file.Finish())
        return true;
    error = file.Failure();
    return false;
}

// ---- JSON ---------------------------------------------------------------

std::string JsonChanges(const std::vector<GroupChange>& changes)
{
    // An empty list gives "[]", so the keys of a change are present even when nothing changed.
    std::string out = "[";
    for (std::size_t i = 0; i < changes.size(); ++i)
        out += std::string(i ? "," : "") + "{\"severity\":" + SeverityOrNull(changes[i].severity) +
               ",\"code\":" + JsonQuote(changes[i].code) + ",\"before\":" + std::to_string(changes[i].before) +
               ",\"count\":" + std::to_string(changes[i].count) + "}";
    return out + "]";
}

// Builds the object by hand, so each text from a report must pass through JsonQuote, while the
// fixed severity names are quoted directly. Values a run lacks are written as null rather than
// left out, which keeps the same keys in each row.
std::string Json(const std::string& series, const HistorySeries& history)
{
    const std::vector<HistoryRun>& runs = history.Runs();
    std::string out = "{\"series\":" + JsonQuote(series) + ",\"runs\":[";
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        const HistoryRun& run = runs[i];
        out += std::string(i ? "," : "") + "{\"run\":" + std::to_string(i + 1) + ",\"file\":" + JsonQuote(run.file) +
               ",\"started\":" + (run.started.empty() ? std::string("null") : JsonQuote(run.started)) +
               ",\"status\":" + JsonQuote(run.status) + ",\"objects\":" + std::to_string(run.objects) +
               ",\"notifications\":{";
        for (int rank = 0; rank < cHistorySeverities; ++rank)
            out += std::string(rank ? "," : "") + "\"" + cRankNames[rank] + "\":" + std::to_string(run.bySeverity[rank]);
        out += "},\"elapsedSeconds\":" + (run.hasElapsed ? NumberText(run.elapsedSeconds) : std::string("null")) + "}";
    }
    out += "],\"changes\":[";
    // Starts at the second run, as the first has none before it; a single run leaves "changes"
    // empty. Index 2, for example, is written as run 3 against run 2. The comma test is i > 1 for
    // the same reason.
    for (std::size_t i = 1; i < runs.size(); ++i)
    {
        const RunChanges changes = history.ChangesOf(i);
        out += std::string(i > 1 ? "," : "") + "{\"run\":" + std::to_string(i + 1) +
               ",\"against\":" + std::to_string(i) + ",\"new\":" + JsonChanges(changes.appeared) +
               ",\"gone\":" + JsonChanges(changes.gone) + ",\"grown\":" + JsonChanges(changes.grown) +
               ",\"shrunk\":" + JsonChanges(changes.shrunk) + "}";
    }
    out += "],\"repeatedFailures\":[";
    const std::vector<RepeatedFailure> repeated = history.RepeatedFailures();
    for (std::size_t i = 0; i < repeated.size(); ++i)
    {
        // A repeated failure holds only an index into Failed(), where the object's class, OID and
        // name are kept.
        const FailedObject& object = history.Failed()[repeated[i].object];
        out += std::string(i ? "," : "") + "{\"class\":" + JsonQuote(object.className) +
               ",\"oid\":" + JsonQuote(object.oid) + ",\"name\":" + JsonQuote(object.name) +
               ",\"firstRun\":" + std::to_string(repeated[i].firstRun + 1) + ",\"runs\":" +
               std::to_string(repeated[i].runs) + "}";
    }
    return out + "]}\n";
}

// ---- The page's document --------------------------------------------------

void Attribute(xmlNodePtr node, const char* name, const std::string& value)
{
    // The value is given raw: libxml2 escapes attribute values when it writes the tree, so
    // escaping here would do it twice.
    xmlNewProp(node, XmlText(name), XmlText(value));
}

// Created without content, since xmlNewChild would read entity references in it; the data of the
// page goes into attributes instead.
xmlNodePtr Child(xmlNodePtr parent, xmlNsPtr ns, const char* name)
{
    return xmlNewChild(parent, ns, XmlText(name), nullptr);
}

// One element per change, named by the kind of change. A severity is mapped through SeverityRank
// to the names the Run attributes use, so the style sheet can match both by the same words.
void ChangeElements(xmlNodePtr parent, xmlNsPtr ns, const char* name, const std::vector<GroupChange>& changes)
{
    for (const GroupChange& change : changes)
    {
        xmlNodePtr item = Child(parent, ns, name);
        Attribute(item, "sev", cRankNames[SeverityRank(change.severity)]);
        Attribute(item, "code", change.code);
        Attribute(item, "before", std::to_string(change.before));
        Attribute(item, "n", std::to_string(change.count));
    }
}

// The history as the document the style sheet makes the page of:
// <tp:History series=".."><tp:Run .../>...<tp:Change run=".." against="..">
// <tp:New|Gone|Grown|Shrunk sev code before n/>...</tp:Change>...
// <tp:Failure class oid name first runs/>...</tp:History>
xmlDocPtr Document(const std::string& series, const HistorySeries& history)
{
    // The caller owns the returned document and frees it with xmlFreeDoc, which releases the nodes
    // attached to it as well. Null means it could not be created.
    xmlDocPtr doc = xmlNewDoc(XmlText("1.0"));
    if (!doc)
        return nullptr;
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, XmlText("History"), nullptr);
    xmlNsPtr ns = xmlNewNs(root, XmlText(cPageNamespace), XmlText("tp"));
    // Declaring the namespace on the root does not put the root into it; this does. The children
    // get the same ns passed to Child.
    xmlSetNs(root, ns);
    xmlDocSetRootElement(doc, root);
    Attribute(root, "series", series);
    const std::vector<HistoryRun>& runs = history.Runs();
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        const HistoryRun& run = runs[i];
        xmlNodePtr item = Child(root, ns, "Run");
        Attribute(item, "n", std::to_string(i + 1));
        Attribute(item, "file", run.file);
        Attribute(item, "report", FileName(run.file));
        if (!run.started.empty())
            Attribute(item, "started", run.started);
        Attribute(item, "status", run.status);
        Attribute(item, "objects", std::to_string(run.objects));
        for (int rank = 0; rank < cHistorySeverities; ++rank)
            Attribute(item, cRankNames[rank], std::to_string(run.bySeverity[rank]));
        // A missing start or elapsed time is shown by leaving the attribute out, where the JSON
        // form writes null.
        if (run.hasElapsed)
            Attribute(item, "elapsed", NumberText(run.elapsedSeconds));
    }
    for (std::size_t i = 1; i < runs.size(); ++i)
    {
        const RunChanges changes = history.ChangesOf(i);
        xmlNodePtr item = Child(root, ns, "Change");
        Attribute(item, "run", std::to_string(i + 1));
        Attribute(item, "against", std::to_string(i));
        ChangeElements(item, ns, "New", changes.appeared);
        ChangeElements(item, ns, "Gone", changes.gone);
        ChangeElements(item, ns, "Grown", changes.grown);
        ChangeElements(item, ns, "Shrunk", changes.shrunk);
    }
    for (const RepeatedFailure& failure : history.RepeatedFailures())
    {
        const FailedObject& object = history.Failed()[failure.object];
        xmlNodePtr item = Child(root, ns, "Failure");
        Attribute(item, "class", object.className);
        Attribute(item, "oid", object.oid);
        Attribute(item, "name", object.name);
        Attribute(item, "first", std::to_string(failure.firstRun + 1));
        Attribute(item, "runs", std::to_string(failure.runs));
    }
    return doc;
}

// Returns the exit status. A report that is left out only turns it to cExitNo and the loop goes
// on; a missing style sheet, no usable run at all or a failed write ends with cExitError.
int RunHistory(const HistoryOptions& options)
{
    const std::string out = options.out.empty() ? std::string("-") : options.out;
    std::string sheet;
    if (!options.json)
    {
        // Looked up before any report is loaded, so a missing sheet is told at once and not after
        // a long read. The JSON form needs none.
        sheet = FindStyleSheet();
        if (sheet.empty())
        {
            PrintError(out, "the default style sheet resources/xsl/TarvelReport.xsl is not found "
                            "(set QelInstallPath to the installation directory)");
            return cExitError;
        }
    }

    int status = cExitOk;
    std::string series;
    HistorySeries history;
    for (const std::string& path : options.reports)
    {
        // One report at a time: its model goes before the next is loaded.
        LoadedReport report;
        if (!LoadReportOrSay(report, path, options.quiet))
        {
            status = cExitNo;
            continue;
        }
        // While series is empty any execution is accepted, so the first report that holds one
        // decides the name the later reports must match.
        TarvelExecution* execution = FindExecution(report.Root(), series);
        if (!execution)
        {
            PrintError(path, series.empty() ? std::string("not a run: the report holds no execution")
                                            : "not a run of the series: it holds no execution " + series);
            status = cExitNo;
            continue;
        }
        if (series.empty())
            series = execution->GetName().UTF8();
        // The execution lives in report, which is destroyed at the end of this pass, so it has to
        // be added here.
        history.Add(path, *execution);
    }
    if (history.Runs().empty())
    {
        PrintError(out, "no report of a run could be read");
        return cExitError;
    }
    // Must come after the last Add and before Json or Document: run numbers and the comparison
    // with the run before follow from the positions in this order.
    history.Order();

    std::string error;
    if (options.json)
    {
        if (!WriteText(out, Json(series, history), error))
        {
            PrintError(out, error);
            return cExitError;
        }
        return status;
    }
    xmlDocPtr doc = Document(series, history);
    // A null document skips WritePage and is reported below as out of memory; otherwise the cause
    // comes from error. The tree is freed whether or not the page was written.
    const bool written = doc && WritePage(sheet, doc, 0, out, error);
    if (doc)
        xmlFreeDoc(doc);
    if (!written)
    {
        PrintError(out, doc ? error : std::string("out of memory"));
        return cExitError;
    }
    return status;
}
} // namespace

// Only registers the subcommand; the work starts when CLI11 runs the callback during parsing.
void AddHistoryCommand(CLI::App& app, int& status)
{
    // The options are bound by reference to the members of this object and filled after this
    // function has returned. The callback's copy of the shared pointer keeps it alive until then;
    // status is captured by reference and must outlive the parse.
    auto options = std::make_shared<HistoryOptions>();
    CLI::App* command = app.add_subcommand(
        "history", "Shows a series of runs (reports of one execution name): a row per run, errors and warnings per "
                   "run, the problem groups new, gone, grown or shrunk against the run before, and the objects "
                   "that failed again");
    command->add_option("REPORT", options->reports,
                        "Reports of the runs, in the order of the runs (ordered by their start instead when every "
                        "report holds one)")
        ->required();
    command->add_option("-o,--output", options->out, "File to write (default: standard output)");
    command->add_flag("--json", options->json, "Write one JSON object for scripts instead of the page");
    AddQuietOption(command, options->quiet);
    command->footer("The page is made by the installed default style sheet and is self-contained, like the page of\n"
                    "a report. A report that cannot be read, or is not a run of the series, is named on standard\n"
                    "error and left out.\n\n"
                    "Example:\n  tarvel-report history nightly/*.xml -o nightly.html\n\n"
                    "Exit status: 0 done, 1 a report was left out (the others are shown), 2 an error.");
    command->callback([options, &status]() { status = RunHistory(*options); });
}
} // namespace tarvel_report

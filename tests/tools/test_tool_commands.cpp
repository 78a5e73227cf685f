// The commands summary, convert, validate and dump of tarvel-report, run as a
// user runs them: on the sample client's report and on small reports built
// here with the library. Figures are checked against counts taken from the
// report text itself, not from the library.

#include "ToolRun.h"

#include <TarvelModel/TarvelModel.h>

#include <rapidjson/document.h>

#include <map>
#include <regex>
#include <sstream>

using namespace tooltest;

namespace
{
// The sample client's reports, written once for the whole program.
class SampleReport : public SampleClientReports
{
  public:
    // The static is built on the first call, which runs the sample client once; later calls return
    // the same object. Its folder lives until the program ends, so the paths it holds stay valid
    // for the tests. A failed run is kept in problem and not tried again.
    static const SampleReport& Get()
    {
        static SampleReport sample;
        return sample;
    }

  private:
    SampleReport() { Write(); }
};

// Declares the variable in the calling test and returns from that test when the reports are
// missing. It expands to two statements, so it belongs at the top level of a test body and not
// under an if without braces.
#define REQUIRE_SAMPLE(sample)                                                                                         \
    const SampleReport& sample = SampleReport::Get();                                                                  \
    ASSERT_TRUE(sample.problem.empty()) << sample.problem

// Reads an integer member of a JSON object. A value that is no object, a missing member and a
// non-integer all give -1, which no count taken from the text can equal, so each of them shows up
// as a failed comparison.
long Member(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject() || !object.HasMember(name) || !object[name].IsInt64())
        return -1;
    return static_cast<long>(object[name].GetInt64());
}

// ---- Fixture reports built with the library ---------------------------------

struct RunShape
{
    // The tests fill this struct by position, as in {4, 1, 4, 0}, so the order of the fields
    // matters. Statuses use 1, 2, 4 and 8 for Succeeded, Warning, Error and Abort; severities use
    // 4, 8, 16 and 32 for Info, Warning, Error and Fatal.
    int executionStatus = 1; // Succeeded
    int engineStatus = 1;
    int worstSeverity = 4;   // the most severe notification: Info
    int errors = 0;          // Error notifications, each on an object of its own
};

// A run: execution "Run" (version "0.1") with an engine "Copier", objects of
// three types and operations, classes, attributes, metrics, a mapping, a
// second data source, and notifications as shape asks. Saved as XML to path.
bool WriteRun(const std::string& path, const RunShape& shape)
{
    // The root has no father. The nodes made below hang under it, directly or through another
    // node, and the function deletes none of them itself except the root.
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName("Root");
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Run");
    execution->SetStatus(shape.executionStatus);
    TarvelEngine* engine = new TarvelEngine(execution);
    engine->SetName("Copier");
    engine->SetStatus(shape.engineStatus);
    TarvelSet* objects = new TarvelSet(execution);
    objects->SetName("ObjectSet");
    TarvelDataSource* source = new TarvelDataSource(execution);
    source->SetName("DefaultDataSource");
    TarvelDataSource* target = new TarvelDataSource(execution);
    target->SetName("Target");
    TarvelClassObject* part = new TarvelClassObject(source);
    part->SetName("Part");
    TarvelClassAttribute* mass = new TarvelClassAttribute(part);
    mass->SetName("Mass");
    TarvelMetric* duration = new TarvelMetric(execution);
    duration->SetName("Duration");
    duration->SetValue(12);
    TarvelMetric* copied = new TarvelMetric(engine);
    copied->SetName("Copied");
    copied->SetValue(7);

    // Ten objects in all: 6 Entity, 3 Relation and 1 Instance; 7 Create, 2 Update and 1 without an
    // operation. The summary tests expect these very figures, so a change here must be made there
    // too.
    struct Item
    {
        TarvelNode::TarvelObjectType type;
        const char* operation;
        int count;
    } items[] = {{TarvelNode::Entity, "Create", 4}, {TarvelNode::Entity, "Update", 2},
                 {TarvelNode::Relation, "Create", 3}, {TarvelNode::Instance, "", 1}};
    // Runs on across the items instead of restarting for each, so names and OIDs stay unique over
    // the ten objects.
    int serial = 0;
    std::vector<TarvelObject*> made;
    for (const Item& item : items)
        for (int i = 0; i < item.count; ++i)
        {
            TarvelObject* object = new TarvelObject(objects);
            object->SetName(("Item" + std::to_string(serial)).c_str());
            char oid[32];
            // The increment comes after SetName has read serial, so the name and the OID carry the
            // same number: Item7 has the OID 00000000000B0007.
            std::snprintf(oid, sizeof oid, "00000000000B%04d", serial++);
            object->SetOid(oid, 1);
            object->SetObjectType(item.type);
            // An empty operation is never set on the object, which the text summary then lists as
            // "(none)".
            if (*item.operation)
                object->SetOperation(item.operation);
            object->SetObjectClass(part, 0);
            TarvelAttribute* attribute = new TarvelAttribute(object);
            attribute->SetName("Mass");
            attribute->SetValue(1.5);
            made.push_back(object);
        }
    TarvelMapping* mapping = new TarvelMapping(objects);
    mapping->SetName("ToTarget");
    mapping->SetOid("00000000000C0001", 1);

    (new TarvelNotification(execution))->SetNotification(4, "Started", "the run started");
    // The Info notification above is always written, so a severity of 4 adds nothing. A higher one
    // adds a second notification on the execution itself, not on an object.
    if (shape.worstSeverity > 4)
        (new TarvelNotification(execution))->SetNotification(shape.worstSeverity, "Worst", "the worst one");
    // Errors on attributes concern the object that holds the attribute.
    for (int i = 0; i < shape.errors; ++i)
    {
        // Errors wrap around once the ten objects are used up: with 12 errors, numbers 0 and 10
        // fall on Item0, and 1 and 11 on Item1.
        TarvelObject* object = made[static_cast<size_t>(i) % made.size()];
        // Passing nullptr starts the scan, so this is the object's first attribute. The loop above
        // gave each object one, so there is always something to attach the notification to.
        TarvelNode* attribute = object->ScanChildren(TarvelBasicNode::AttributeCode, nullptr);
        (new TarvelNotification(attribute))
            ->SetNotification(16, ("Locked" + std::to_string(i)).c_str(), "checked out in the target");
    }
    // The filter test can only find what is saved here, so the mask must let attributes, classes,
    // OIDs and data sources through. The result is kept in a variable because the tree is deleted
    // before it is returned; 0 means the file was saved.
    const int saved = root->SaveStreamAsFile(path.c_str(), 2 | 4 | 8 | 16, QelUnicodeString(), 1);
    root->Delete();
    return saved == 0;
}

// ---- The program and its errors ----------------------------------------------

TEST(ToolProgram, AnswersVersionAndHelpOfEveryCommand)
{
    ToolResult version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("tarvel-report"), std::string::npos);
    ToolResult program = RunTool({"--help"});
    EXPECT_EQ(program.status, 0) << program.err;
    EXPECT_NE(program.out.find("Example:"), std::string::npos) << program.out;

    // Help is expected on standard output with status 0, unlike usage errors, which go to standard
    // error with status 2. The last check makes sure that the text is the command's own and not
    // the general help.
    for (const char* command : {"summary", "convert", "validate", "dump", "replay"})
    {
        SCOPED_TRACE(command);
        ToolResult help = RunTool({command, "--help"});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_NE(help.out.find("Usage:"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("Example:"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find(std::string("tarvel-report ") + command), std::string::npos) << help.out;
    }
}

// Table-driven: each row is one run that must end with status 2, leave standard output empty and
// write a single line on standard error. That line starts with the program's name, then the file
// at fault if there is one, and holds the cause somewhere after it.
TEST(ToolProgram, ErrorsAreOneLineNamingTheFileAndExitTwo)
{
    ToolFolder folder;
    const std::string foreign = folder.File("page.xml");
    // Well-formed XML with foreign elements, as opposed to the notes below, which are no XML and
    // must fail at byte 0.
    ASSERT_TRUE(WriteWhole(foreign, "<html><body><p>hello</p></body></html>\n"));
    const std::string text = folder.File("notes.xml");
    ASSERT_TRUE(WriteWhole(text, "these are notes, not a report\n"));
    const std::string run = folder.File("run.xml");
    ASSERT_TRUE(WriteRun(run, RunShape()));
    const std::string missing = folder.File("missing.xml");

    struct Row
    {
        std::vector<std::string> args;
        std::string file;  // the file the line must name ("" for usage errors)
        std::string cause; // a piece of the cause
    } rows[] = {
        {{"summary", missing}, missing, "No such file"},
        {{"summary", folder.Path()}, folder.Path(), "directory"},
        {{"summary", foreign}, foreign, "not a report"},
        {{"summary", text}, text, "byte 0: not a report"},
        {{"dump", missing}, missing, "No such file"},
        {{"dump", foreign}, foreign, "not a report"},
        {{"convert", missing, "-o", folder.File("out.xml")}, missing, "No such file"},
        {{"convert", run, "-o", folder.File("out.txt")}, folder.File("out.txt"), "unknown format"},
        {{"convert", run, "-o", folder.File("no/such/dir/out.xml")}, folder.File("no/such/dir/out.xml"),
         "cannot be written"},
        {{"convert", run, "-o", folder.File("out.xml"), "--filter", "lots"}, folder.File("out.xml"), "not a mask"},
        {{"validate", missing}, missing, "No such file"},
        {{"replay", folder.File("nowhere"), "run", "-o", folder.File("out.xml")}, folder.File("nowhere"),
         "No such file"},
        {{"replay", folder.Path(), "run", "-o", folder.File("out.xml")}, folder.File("run_0.xml"), "no snapshot"},
        {{"summary", run, "--fail-on", "sometimes"}, "", "fail-on"},
        {{"summary"}, "", "REPORT"},
        {{"summary", run, "--colour"}, "", "--colour"},
        {{"convert", run}, "", "--output"},
        {{}, "", "subcommand"},
    };
    for (const Row& row : rows)
    {
        std::string command;
        for (const std::string& arg : row.args)
            command += arg + " ";
        SCOPED_TRACE(command);
        ToolResult result = RunTool(row.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.out.empty()) << result.out;
        const std::vector<std::string> lines = Lines(result.err);
        // An assertion rather than an expectation, since the checks below read lines[0].
        ASSERT_EQ(lines.size(), 1u) << result.err;
        // Searching backwards from position 0 can match only at the start, so 0 means that the
        // line begins with this prefix. For a usage error the prefix is just "tarvel-report: ".
        EXPECT_EQ(lines[0].rfind("tarvel-report: " + (row.file.empty() ? "" : row.file + ": "), 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(row.cause), std::string::npos) << lines[0];
    }
    // A refused output format must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.txt")));
}

// ---- summary -----------------------------------------------------------------

TEST(ToolSummary, JsonFiguresOfTheSampleReportMatchItsText)
{
    REQUIRE_SAMPLE(sample);
    const std::string text = ReadWhole(sample.xml);
    ToolResult result = RunTool({"summary", sample.xml, "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    rapidjson::Document json;
    ASSERT_FALSE(json.Parse(result.out.c_str()).HasParseError()) << result.out;
    ASSERT_TRUE(json.IsObject());

    const rapidjson::Value& objects = json["objects"];
    // The pattern holds both the opening bracket and the blank after the name, so neither a
    // ClassObject element nor a closing tag is counted as an object.
    EXPECT_EQ(Member(objects, "total"), Occurrences(text, "<Object "));
    for (const char* type : {"Entity", "Relation", "Instance", "Unknown"})
    {
        // An object of type Unknown carries no type attribute.
        const long expected = std::string(type) == "Unknown"
                                  ? Occurrences(text, "<Object ") - Occurrences(text, "<Object [^>]* type=\"")
                                  : Occurrences(text, "<Object [^>]* type=\"" + std::string(type) + "\"");
        EXPECT_EQ(Member(objects["byType"], type), expected) << type;
    }
    // Tallies the operations found in the text, one map entry per distinct value. Comparing the
    // number of members as well catches an operation in the JSON that the text does not have,
    // which the loop over the map alone would miss.
    std::map<std::string, long> operations;
    const std::regex operation("<Object [^>]* oper=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), operation); it != std::sregex_iterator(); ++it)
        ++operations[(*it)[1]];
    ASSERT_TRUE(objects["byOperation"].IsObject());
    EXPECT_EQ(objects["byOperation"].MemberCount(), operations.size());
    for (const auto& entry : operations)
        EXPECT_EQ(Member(objects["byOperation"], entry.first.c_str()), entry.second) << entry.first;

    const std::pair<const char*, const char*> counted[] = {
        {"classes", "<ClassObject "}, {"classAttributes", "<ClassAttr "}, {"attributes", "<Attribute "},
        {"metrics", "<Metric "},      {"options", "<Option "},            {"mappings", "<Mapping "},
        {"dataSources", "<DataSource "}};
    // The blank that ends each pattern keeps longer element names out of the count.
    for (const auto& count : counted)
        EXPECT_EQ(Member(json, count.first), Occurrences(text, count.second)) << count.first;

    const rapidjson::Value& notifications = json["notifications"];
    EXPECT_EQ(Member(notifications, "total"), Occurrences(text, "<Notification "));
    for (const char* severity : {"Trace", "Debug", "Info", "Warning", "Error", "Fatal"})
        EXPECT_EQ(Member(notifications["bySeverity"], severity),
                  Occurrences(text, "<Notification [^>]*Sev=\"" + std::string(severity) + "\""))
            << severity;

    ASSERT_TRUE(json["executions"].IsArray());
    ASSERT_EQ(json["executions"].Size(), 1u);
    EXPECT_STREQ(json["executions"][0]["name"].GetString(), "NightlyTransfer");
    EXPECT_STREQ(json["executions"][0]["version"].GetString(), "0.1");
    EXPECT_STREQ(json["executions"][0]["status"].GetString(), "Warning");
    ASSERT_EQ(json["engines"].Size(), static_cast<unsigned>(Occurrences(text, "<Engine ")));

    // The one error, with the object it concerns: the object element that
    // encloses the notification in the report.
    ASSERT_EQ(json["problems"].Size(), 1u);
    const rapidjson::Value& problem = json["problems"][0];
    EXPECT_STREQ(problem["severity"].GetString(), "Error");
    std::smatch enclosing;
    // After the object's opening tag the pattern steps over lines that start with neither "</" nor
    // "<O". It therefore cannot run past the end of the object or into the next one before it
    // meets the Error notification. The two groups capture the name and the OID.
    ASSERT_TRUE(std::regex_search(text, enclosing,
                                  std::regex("<Object [^>]*Name=\"([^\"]*)\" Oid=\"([^\"]*)\"[^>]*>\n"
                                             "(<[^O/][^\n]*\n)*<Notification [^>]*Sev=\"Error\"")));
    EXPECT_EQ(problem["object"]["name"].GetString(), enclosing[1].str());
    EXPECT_EQ(problem["object"]["oid"].GetString(), enclosing[2].str());
}

// Uses more errors than the summary lists, so that both the full counts and the cut of the list
// can be checked. The 14 notifications are 1 Info, 1 Fatal and 12 errors.
TEST(ToolSummary, TextNamesStatusesCountsAndTheFirstTenErrors)
{
    ToolFolder folder;
    const std::string path = folder.File("run.xml");
    RunShape shape;
    shape.executionStatus = 4;
    shape.engineStatus = 2;
    shape.worstSeverity = 32;
    shape.errors = 12;
    ASSERT_TRUE(WriteRun(path, shape));

    ToolResult result = RunTool({"summary", path});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_NE(out.find("Execution Run  version 0.1  status Error"), std::string::npos) << out;
    EXPECT_NE(out.find("Engine Copier  status Warning"), std::string::npos) << out;
    EXPECT_NE(out.find("Objects: 10\n"), std::string::npos) << out;
    EXPECT_NE(out.find("by type: Instance 1, Entity 6, Relation 3"), std::string::npos) << out;
    EXPECT_NE(out.find("by operation: (none) 1, Create 7, Update 2"), std::string::npos) << out;
    EXPECT_NE(out.find("Classes: 1, class attributes: 1, attributes: 10, metrics: 2, options: 0, mappings: 1, "
                       "data sources: 2"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Notifications: 14 (Trace 0, Debug 0, Info 1, Warning 0, Error 12, Fatal 1)"),
              std::string::npos)
        << out;
    // The first ten problems in report order (an object's errors together),
    // each with the name and OID of the object holding the attribute it was
    // raised on; the run's own fatal notification comes after the objects.
    std::vector<std::string> listed;
    // Captures the notification's name, the object's name and its OID; the loop joins them with
    // blanks to compare with the expected list. The object is two steps away from the
    // notification, which was raised on its attribute.
    const std::regex problem("\n  Error (Locked\\d+): checked out in the target \\(object (Item\\d+), OID (\\w+)\\)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), problem); it != std::sregex_iterator(); ++it)
        listed.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    // Locked10 and Locked11 follow Locked0 and Locked1 because they sit on the same objects. They
    // use up two of the ten places, so the list ends at Locked7, and Locked8, Locked9 and the
    // fatal notification are left out.
    const std::vector<std::string> expected = {
        "Locked0 Item0 00000000000B0000",  "Locked10 Item0 00000000000B0000", "Locked1 Item1 00000000000B0001",
        "Locked11 Item1 00000000000B0001", "Locked2 Item2 00000000000B0002",  "Locked3 Item3 00000000000B0003",
        "Locked4 Item4 00000000000B0004",  "Locked5 Item5 00000000000B0005",  "Locked6 Item6 00000000000B0006",
        "Locked7 Item7 00000000000B0007"};
    EXPECT_EQ(listed, expected) << out;
    // Counts the listed lines of both severities, so an eleventh problem or the fatal one slipping
    // in would fail here even if the pattern above did not match it.
    EXPECT_EQ(Occurrences(out, "\n  (Error|Fatal) "), 10) << out;

    ToolResult json = RunTool({"summary", path, "--json"});
    rapidjson::Document document;
    ASSERT_FALSE(document.Parse(json.out.c_str()).HasParseError()) << json.out;
    // The JSON has the same limit and order as the text: index 2 is Locked1, after Locked0 and
    // Locked10.
    EXPECT_EQ(document["problems"].Size(), 10u);
    EXPECT_STREQ(document["problems"][2]["name"].GetString(), "Locked1");
    EXPECT_STREQ(document["problems"][2]["object"]["oid"].GetString(), "00000000000B0001");
}

// Checks the exit status for each level of --fail-on: 3 when a notification or a status reaches
// the level, otherwise 0. A worse finding also trips the milder levels, so an error gives 3 for
// warning and error but 0 for fatal.
TEST(ToolSummary, FailOnGatesOnNotificationsAndStatuses)
{
    // The shape is given as execution status, engine status, worst severity and number of errors.
    // Each row raises just one of the four above a clean run, so a failure points to the source
    // that the gate overlooked.
    struct Row
    {
        const char* what;
        RunShape shape;
        int warning, error, fatal; // exit status for each level
    } rows[] = {
        {"a clean run", {1, 1, 4, 0}, 0, 0, 0},
        {"a warning notification", {1, 1, 8, 0}, 3, 0, 0},
        {"an error notification", {1, 1, 4, 1}, 3, 3, 0},
        {"a fatal notification", {1, 1, 32, 0}, 3, 3, 3},
        {"execution status Warning", {2, 1, 4, 0}, 3, 0, 0},
        {"execution status Error", {4, 1, 4, 0}, 3, 3, 0},
        {"execution status Abort", {8, 1, 4, 0}, 3, 3, 3},
        {"engine status Error", {1, 4, 4, 0}, 3, 3, 0},
        {"engine status Abort", {1, 8, 4, 0}, 3, 3, 3},
    };
    ToolFolder folder;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string path = folder.File("run.xml");
        ASSERT_TRUE(WriteRun(path, row.shape));
        const std::pair<const char*, int> levels[] = {{"warning", row.warning}, {"error", row.error},
                                                      {"fatal", row.fatal}};
        for (const auto& level : levels)
        {
            ToolResult result = RunTool({"summary", path, "--json", "--fail-on", level.first});
            EXPECT_EQ(result.status, level.second) << level.first << ": " << result.err;
            // The summary is printed whatever the gate says.
            EXPECT_EQ(result.out.rfind("{\"file\":", 0), 0u) << result.out;
            // Standard error has text exactly when the gate trips; a run that passes stays silent.
            EXPECT_EQ(result.err.empty(), level.second == 0) << result.err;
        }
        // Without --fail-on even an aborted run gives 0, since the summary itself succeeded.
        EXPECT_EQ(RunTool({"summary", path}).status, 0);
    }
}

// ---- convert -----------------------------------------------------------------

TEST(ToolConvert, SavesTheSampleReportToTheSameBytesInEitherFormat)
{
    REQUIRE_SAMPLE(sample);
    ToolFolder folder;
    const std::string original = ReadWhole(sample.xml);

    const std::string xml = folder.File("again.xml");
    ToolResult same = RunTool({"convert", sample.xml, "-o", xml});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_TRUE(same.out.empty() && same.err.empty()) << same.out << same.err;
    // Compares bytes, so a lost attribute, a changed id or a different order of nodes would fail.
    EXPECT_EQ(ReadWhole(xml), original);

    // The library's own JSON report of the same model.
    const std::string json = folder.File("run.JSON");
    // The upper-case extension is deliberate input: the format must be recognised whatever the
    // case of its letters.
    ToolResult toJson = RunTool({"convert", sample.xml, "-o", json});
    ASSERT_EQ(toJson.status, 0) << toJson.err;
    EXPECT_EQ(ReadWhole(json), ReadWhole(sample.json));

    const std::string back = folder.File("back.xml");
    ToolResult fromJson = RunTool({"convert", json, "-o", back});
    // Skips only on this one message; any other failure to load goes on to the assertion below and
    // fails the test. The checks above have already run by then.
    if (fromJson.status != 0 && fromJson.err.find("JSON that cannot be loaded") != std::string::npos)
        GTEST_SKIP() << "this build of the library loads no JSON report yet: " << fromJson.err;
    ASSERT_EQ(fromJson.status, 0) << fromJson.err;
    EXPECT_EQ(ReadWhole(back), original);
}

// Each row converts the same run with another mask and compares the presence of four kinds of
// content with what it expects, so both missing and surplus content fail. 127 and 0x7f are the
// same mask and show that decimal and hexadecimal are both read.
TEST(ToolConvert, FilterMaskChoosesWhatIsWritten)
{
    ToolFolder folder;
    const std::string path = folder.File("run.xml");
    ASSERT_TRUE(WriteRun(path, RunShape()));
    // 0x18 is 8 + 16 and lets OIDs and data sources through without the classes inside the data
    // source, so the columns are independent of each other.
    struct Row
    {
        const char* mask;
        bool attributes, classes, oids, dataSources;
    } rows[] = {
        {"127", true, true, true, true}, {"0x7f", true, true, true, true}, {"2", true, false, false, false},
        {"0x18", false, false, true, true}, {"0", false, false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mask);
        const std::string out = folder.File("out.xml");
        ToolResult result = RunTool({"convert", path, "-o", out, "--filter", row.mask, "--no-style-sheet"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string text = ReadWhole(out);
        EXPECT_EQ(text.find("<Attribute ") != std::string::npos, row.attributes);
        EXPECT_EQ(text.find("<ClassObject ") != std::string::npos, row.classes);
        EXPECT_EQ(text.find(" Oid=\"") != std::string::npos, row.oids);
        EXPECT_EQ(text.find("<DataSource ") != std::string::npos, row.dataSources);
        EXPECT_EQ(text.find("<?xml-stylesheet"), std::string::npos);
        // Objects are written under every mask here, even 0, which strips only the details around
        // them.
        EXPECT_NE(text.find("<Object "), std::string::npos);
    }
}

// ---- validate ----------------------------------------------------------------

TEST(ToolValidate, CountsTheNodesOfASoundReport)
{
    REQUIRE_SAMPLE(sample);
    // The pattern below wants a letter right after the bracket, so closing tags are not counted.
    // With 40 such tags, 3 of them value elements, the tool must answer "ok: 37 nodes".
    const std::string text = ReadWhole(sample.xml);
    // Every element makes one node but "value" (a value of the enclosing
    // metric) and the processing instructions.
    const long elements = Occurrences(text, "<[A-Za-z]") - Occurrences(text, "<value ");
    ToolResult result = RunTool({"validate", sample.xml});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok: " + std::to_string(elements) + " nodes\n");
    EXPECT_TRUE(result.err.empty()) << result.err;
}

// A file that can be read but is no sound report gives status 1 here, while one that cannot be
// opened gives 2. The fixed rows check exact positions; the cuts of the sample report check only a
// range.
TEST(ToolValidate, TruncatedAndMalformedFilesGiveTheirPlace)
{
    REQUIRE_SAMPLE(sample);
    const std::string report = ReadWhole(sample.xml);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n";
    // Byte positions count from 0. In the JSON without a comma, 69 bytes come before the quote
    // that opens the second "Name"; the cut JSON is 26 bytes long, so its error lies at its very
    // end.
    struct Row
    {
        const char* what;
        std::string text;
        std::string position; // "line L, column C" in XML, "byte B" in JSON and before the first tag
    } rows[] = {
        {"mismatched tag", head + "<Execution Name=\"Run\">\n  <Set Name=\"S\">\n</Execution>\n</Node>\n",
         "line 5, column 3"},
        {"unclosed attribute value", head + "<Execution Name=\"Run>\n</Node>\n", "line 4, column 1"},
        {"text after the root element", head + "</Node>\n<Node/>\n", "line 4, column 1"},
        {"text that is no XML", "this is not a report\n", "byte 0"},
        {"an empty file", "", "byte 0"},
        {"cut after the first element", head, "line 3, column 1"},
        {"JSON without a comma", "{\"class\":\"Node\",\n  \"Name\":\"Root\",\n  \"children\":[{\"class\":\"Execution\" \"Name\":\"x\"}]}\n",
         "byte 69"},
        {"JSON cut in a string", "{\"class\":\"Node\",\"Name\":\"Ro", "byte 26"},
    };
    ToolFolder folder;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Picks the extension from the first character: a brace makes a JSON file, anything else
        // an XML one, including the empty text.
        const std::string path = folder.File(row.text.rfind("{", 0) == 0 ? "bad.json" : "bad.xml");
        ASSERT_TRUE(WriteWhole(path, row.text));
        ToolResult result = RunTool({"validate", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_EQ(result.err.rfind("tarvel-report: " + path + ": " + row.position + ": ", 0), 0u) << result.err;
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    }

    // The sample report cut anywhere: the position given is inside the file
    // and never before the line where the text stops.
    for (size_t cut : {report.size() / 3, report.size() / 2, report.size() - 10})
    {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string text = report.substr(0, cut);
        const std::string path = folder.File("cut.xml");
        ASSERT_TRUE(WriteWhole(path, text));
        ToolResult result = RunTool({"validate", path});
        EXPECT_EQ(result.status, 1);
        std::smatch position;
        // Must match before the groups are turned into numbers below.
        ASSERT_TRUE(std::regex_search(result.err, position, std::regex(": line (\\d+), column (\\d+): ")))
            << result.err;
        const long lastLine = std::count(text.begin(), text.end(), '\n') + 1;
        const long line = std::stol(position[1]);
        EXPECT_LE(line, lastLine);
        EXPECT_GE(line, lastLine - 1);
    }

    // A well-formed document of other elements is no report either.
    const std::string foreign = folder.File("page.xml");
    ASSERT_TRUE(WriteWhole(foreign, "<html><body/></html>"));
    ToolResult result = RunTool({"validate", foreign});
    // The same kind of document gives status 2 from summary and dump, which need a report to work
    // on; for validate it is a finding.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("not a report"), std::string::npos) << result.err;
}

// ---- dump --------------------------------------------------------------------

TEST(ToolDump, ListsOneLinePerNodeOfTheReport)
{
    REQUIRE_SAMPLE(sample);
    ToolResult validate = RunTool({"validate", sample.xml});
    ASSERT_EQ(validate.status, 0) << validate.err;
    // Drops the four characters of "ok: "; stol then reads the number and stops at the blank after
    // it. The status check above ensures that the output has this form.
    const long nodes = std::stol(validate.out.substr(4));

    ToolResult result = RunTool({"dump", sample.xml});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    // Guards the access to the first line below.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("Name: <Root>"), std::string::npos) << lines[0];
    // One line per named node, each deeper one with its depth as a prefix.
    EXPECT_EQ(static_cast<long>(lines.size()), nodes);
    // The leading line break ties the match to the start of a line, so the execution has to stand
    // directly below the root, at depth 1, and appear once.
    EXPECT_EQ(Occurrences(result.out, "\n\\+--> \\(\\d+\\) Execution Name: <NightlyTransfer>"), 1) << lines[1];
    // The closing parenthesis of the id comes right before the type, which keeps ClassObject lines
    // out of the count.
    EXPECT_EQ(Occurrences(result.out, "\\) Object Name: <"), Occurrences(ReadWhole(sample.xml), "<Object "));
}
} // namespace

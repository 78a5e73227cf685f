// The report schemas against the reports: every form the library writes
// (whole and filtered, compact object form, private blocks, journals, JSON,
// the sample client's, the tool's) validates with xmllint and with Ajv, and
// with `tarvel-report validate --schema`; and one table of reports that the
// writers never write, each refused by all three at its place.

#include "SchemaCheck.h"

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace schematest;
using tooltest::ReadWhole;
using tooltest::RunTool;
using tooltest::ToolFolder;
using tooltest::WriteWhole;

namespace
{
// These values are passed to SaveStreamAsFile as its format. The tests also derive the file
// extension from them, and CheckReports relies on that extension: ".json" goes to Ajv, anything
// else to xmllint.
const int cXml = 1;
const int cJson = 2;

QelUnicodeString U(const char* text)
{
    return QelUnicodeString(text);
}

// A model with every element, every attribute and every value kind the
// writers have, in single and multi-valued metrics, with links, flags,
// private and hidden nodes.
struct EveryElement
{
    // Each node is attached to the parent given to its constructor, so the ones created here
    // without a kept pointer are still reached from root and go away with it. The order matters
    // where nodes link to each other: partClass and massClass must exist before part and mass
    // refer to them, and part before the usage relation and the "node" metrics.
    EveryElement()
    {
        root = new TarvelNode(2, nullptr);
        root->SetName(U("Root"));
        new TarvelBasicNode(root); // a node of the base class: flags only
        TarvelNode* unnamed = new TarvelNode(2, root);
        // A flag on a node without a name, so an element that has the flag but no Name is written
        // too.
        unnamed->SetLockStatus(1);

        TarvelExecution* execution = new TarvelExecution(root);
        execution->SetName(U("Import"));
        execution->SetStatus(2);
        TarvelEngine* engine = new TarvelEngine(execution);
        engine->SetName(U("Engine"));
        engine->SetStatus(8);
        new TarvelEngine(execution); // no status, no name

        TarvelOptionSet* options = new TarvelOptionSet(execution);
        options->SetKey(U("Security"));
        options->SetFilteringTag(U("sec"));
        TarvelOption* option = new TarvelOption(options);
        option->SetKey(U("Encrypt"));
        // The cast makes the argument an unsigned char, the type used here for booleans. A plain 1
        // would be an int, like the values of the integer metrics.
        option->SetValue(static_cast<unsigned char>(1));
        option->SetDefaultValue(U("F"));
        option->SetFilteringTag(U("crypto"));
        option->SetLockStatus(1);

        TarvelDataSource* source = new TarvelDataSource(execution);
        source->SetName(U("Source"));
        source->SetRepositoryType(U("Rendal"));
        TarvelDataSource* bare = new TarvelDataSource(execution);
        bare->SetName(U("Bare")); // empty repository type
        partClass = new TarvelClassObject(source);
        partClass->SetName(U("Part"));
        partClass->SetObjectType(TarvelNode::Entity);
        TarvelClassObject* unknown = new TarvelClassObject(source);
        unknown->SetName(U("Thing")); // type Unknown
        massClass = new TarvelClassAttribute(partClass);
        massClass->SetName(U("Mass"));
        // Kind 4 is the one the "ratio" metrics hold doubles under, which fits the 2.5 given to
        // the mass attribute below.
        massClass->SetValueType(4);
        massClass->SetAlias(U("Weight"));

        TarvelSet* set = new TarvelSet(execution);
        set->SetName(U("ObjectSet"));
        part = new TarvelObject(set);
        part->SetName(U("Part"));
        part->SetOid(QelString("00AB"), 1);
        // The class sits under the data source and the object under the set, so this link runs
        // between two branches of the tree.
        part->SetObjectClass(partClass, 0);
        part->SetObjectType(TarvelNode::Entity);
        part->SetOperation(U("Create"));
        // Switches on thirteen properties one at a time, from 1 << 0 = 1 up to 1 << 12 = 4096, so
        // that each has its turn in the saved object.
        for (int bit = 0; bit < 13; ++bit)
            part->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(1 << bit), 1);
        TarvelAttribute* mass = new TarvelAttribute(part);
        mass->SetName(U("Mass"));
        mass->SetValue(2.5);
        mass->SetAttributeClass(massClass, 0);
        TarvelAttribute* colour = new TarvelAttribute(part);
        colour->SetName(U("colour"));
        // The ampersand and the quotes must be escaped in XML. TheCompactObjectFormValidates looks
        // for this exact value in its escaped form, so the two have to change together.
        colour->SetValue(U("red & \"dark\""));
        TarvelAttribute* reserved = new TarvelAttribute(part);
        reserved->SetName(U("type")); // never a compact attribute of its own
        reserved->SetValue(3);
        TarvelAttribute* secret = new TarvelAttribute(part);
        secret->SetName(U("Secret"));
        secret->SetValue(U("s"));
        secret->SetPrivate(1);
        TarvelNotification* warning = new TarvelNotification(part);
        // The line break inside the text has to survive both as an XML attribute value and as a
        // JSON string.
        warning->SetNotification(8, U("W001"), U("Mass rounded\nto 2.5"));

        TarvelObject* usage = new TarvelObject(set);
        usage->SetName(U("Usage"));
        usage->SetObjectType(TarvelNode::Relation);
        // Both ends of the relation are the same object, which stands earlier in the same set.
        usage->SetFromObject(part);
        usage->SetToObject(part);
        usage->SetHideStatus(1);
        usage->SetSensitiveStatus(1);
        usage->SetInactiveStatus(1);
        TarvelMapping* mapping = new TarvelMapping(set);
        mapping->SetName(U("Map"));
        mapping->SetObjectType(TarvelNode::Port);
        new TarvelAttribute(mapping); // unnamed, unset
        TarvelBaseObject* base = new TarvelBaseObject(set);
        base->SetName(U("Base"));
        base->SetPrivate(1);
        // The notification is not marked private itself; it is a child of a private node. When
        // that node is written as a block, DecodedBlocks turns the block into a document of its
        // own, and this child is checked there.
        TarvelNotification* inner = new TarvelNotification(base);
        inner->SetNotification(32, U("F001"), U("inside a private block"));
        TarvelEnum* choices = new TarvelEnum(part);
        choices->SetName(U("Choices"));
        choices->SetValue(1, U("a"));
        choices->SetValue(2, U("b"));
        // Doubling gives the severities 1, 2, 4, 8, 16 and 32, so six notifications, each with the
        // same code and an empty text.
        for (int severity = 1; severity <= 32; severity <<= 1)
        {
            TarvelNotification* n = new TarvelNotification(execution);
            n->SetNotification(severity, U("N"), U(""));
        }

        // Every value kind, once with one value and once with several.
        QelTime date;
        // Month, day, hour, minute and second are all below 10, so the written date shows how
        // one-digit fields are treated. It is the same moment that the DateInAnotherForm case
        // spells in a form the schema refuses.
        date.SetDate(2013, 1, 5, 1);
        date.SetTime(9, 7, 3, 1);
        // The first byte is zero, so the length 3 is passed along with the array; a search for a
        // terminator would find nothing to keep.
        const unsigned char bytes[3] = {0x00, 0xAB, 0xFF};
        Metric("flag", 1)->SetValue(static_cast<unsigned char>(0));
        TarvelMetric* flags = Metric("flags", 1);
        // With two arguments the first is the position of the value, and positions start at 1 in
        // these calls.
        flags->SetValue(1, static_cast<unsigned char>(1));
        flags->SetValue(3, static_cast<unsigned char>(0)); // position 2 holds nothing
        Metric("count", 2)->SetValue(-12);
        TarvelMetric* counts = Metric("counts", 2);
        counts->SetValue(1, 12);
        counts->SetValue(2, -15);
        // The doubles are chosen for their spelling: a very small number, then a fraction, a large
        // whole number, and one third, which has no finite decimal form.
        Metric("ratio", 4)->SetValue(1.5e-7);
        TarvelMetric* ratios = Metric("ratios", 4);
        ratios->SetValue(1, 0.1);
        ratios->SetValue(2, 1234567.0);
        ratios->SetValue(3, 1.0 / 3.0);
        // Characters that XML or JSON treat specially, in one value: markup, an apostrophe, a
        // backslash, a slash and a tab. The JSON writer escapes the slash as well, which
        // DecodedBlocks has to undo for private blocks.
        Metric("text", 8)->SetValue(U("</x> ' \\ / \t"));
        TarvelMetric* texts = Metric("texts", 8);
        texts->SetValue(1, U(""));
        texts->SetValue(2, U("b"));
        Metric("bytes", 16)->SetValue(QelBinary(3, bytes));
        TarvelMetric* blobs = Metric("blobs", 16);
        blobs->SetValue(1, QelBinary(3, bytes));
        // An empty binary beside a filled one, as the empty string stands beside "b" above: a
        // value that is present but has no content.
        blobs->SetValue(2, QelBinary());
        Metric("when", 32)->SetValue(date);
        TarvelMetric* dates = Metric("dates", 32);
        dates->SetValue(1, date);
        dates->SetValue(2, date);
        Metric("stamp", 64)->SetValueAndType(64, U(""));
        Metric("file", 128)->SetFileName(U("/tmp/a b.txt"));
        TarvelMetric* files = Metric("files", 128);
        files->SetFileName(1, U("/a"));
        files->SetFileName(2, U("/b"));
        Metric("folder", 256)->SetDirectoryPath(U("/tmp"));
        TarvelMetric* folders = Metric("folders", 256);
        folders->SetDirectoryPath(1, U("/a"));
        folders->SetDirectoryPath(2, U("/b"));
        TarvelMetric* objects = Metric("objects", 512);
        TarvelObject* value = nullptr;
        objects->AddNewObjectValue(value);
        objects->AddNewObjectValue(value);
        Metric("label", 1024)->SetNlsValue(QelString("Units.Meter"));
        TarvelMetric* labels = Metric("labels", 1024);
        labels->SetNlsValue(1, QelString("Units.Meter"));
        labels->SetNlsValue(2, QelString("no.such.key"));
        Metric("node", 2048)->SetValue(part);
        TarvelMetric* nodes = Metric("nodes", 2048);
        nodes->SetValue(1, part);
        nodes->SetValue(2, static_cast<TarvelNode*>(set));
        // This metric has a kind but never receives a value, so the form of an unset metric is
        // saved too.
        Metric("unset", 8);
        TarvelMetric* labelled = Metric("labelled", 2);
        labelled->SetKey(U("Units.Meter"));
        labelled->SetValue(3);
        TarvelBasicMetric* basic = new TarvelBasicMetric(execution);
        basic->SetName(U("basic"));
        // No kind is set beforehand, unlike the metrics made through Metric().
        basic->SetValue(7);
    }
    // Deleting root frees the nodes still in the tree. A node that a test has cut out is no longer
    // reached from here, and the test must delete it itself, as JournalFilesValidate does.
    ~EveryElement() { root->Delete(); }
    // A copy would hold the same root, and the second destructor would delete it again.
    EveryElement(const EveryElement&) = delete;
    EveryElement& operator=(const EveryElement&) = delete;

    // Makes a metric directly below root and sets its kind before the caller gives it a value. The
    // constructor calls it, so root must be assigned first. The tree keeps the metric; the
    // returned pointer is only for setting values.
    TarvelMetric* Metric(const char* name, int kind)
    {
        TarvelMetric* metric = new TarvelMetric(root);
        metric->SetName(U(name));
        metric->SetValueType(kind);
        return metric;
    }

    // Only root is used to free the tree. The other pointers lead into it and hold as long as
    // their nodes have not been deleted.
    TarvelNode* root;
    TarvelClassObject* partClass;
    TarvelClassAttribute* massClass;
    TarvelObject* part;
};

// The filter masks of the saves: everything, nothing optional, each bit on
// its own, private nodes in clear, and the selective filters.
const int cFilters[] = {127, 0, 2, 4, 8, 16, 30, 64, 64 | 0x100, 127 | 0x80, 127 | 0x10000, 127 | 0x20000,
                        127 | 0x40000, 127 | 0x80000, 65563};

// Tests fill the list of reports, mostly through SaveEveryFilter, and end with ExpectAllValid,
// which checks the files on disk. GoogleTest builds a new fixture for each test, so the list and
// the work folder start afresh.
class ReportSchema : public ::testing::Test
{
  protected:
    // The options are static and would carry over into the next test of the same process. TearDown
    // also runs after a fatal assertion, so the compact form set by one test cannot leak into
    // another.
    void TearDown() override { TarvelBasicNode::SetOptions(0); }

    // Saves node under every filter, in both forms, into the work folder.
    void SaveEveryFilter(TarvelBasicNode* node, const std::string& name)
    {
        // Fifteen masks in two formats make thirty files per call. The mask appears in the file
        // name in decimal: 127 | 0x80 saved under the name "full" gives full-255.xml and
        // full-255.json.
        for (int filter : cFilters)
            for (int format : {cXml, cJson})
            {
                const std::string path = work.File(name + "-" + std::to_string(filter) +
                                                   (format == cJson ? ".json" : ".xml"));
                // A failed ASSERT leaves only this function. The calling test goes on with the
                // files listed so far and still counts as failed. A path is listed only after its
                // save has succeeded.
                ASSERT_EQ(0, node->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter,
                                                    U(format == cJson ? "" : "TarvelReport.xsl"), format))
                    << path;
                reports.push_back(path);
            }
    }

    // Every report of the test validates with both validators and with the
    // tool.
    void ExpectAllValid()
    {
        // CheckReports answers "" for an empty list, so without this line a test that saved
        // nothing would pass.
        ASSERT_FALSE(reports.empty());
        // DecodedBlocks writes its files into this folder, which therefore has to exist before the
        // check.
        std::filesystem::create_directories(work.File("blocks"));
        const std::string said = CheckReports(reports, work.File("blocks"));
        EXPECT_TRUE(said.empty()) << said;
        for (const std::string& report : reports)
        {
            // The validators take the files in groups, but the tool is started once per report, so
            // a failure here names its file.
            const ToolResult run = RunTool({"validate", report, "--schema"});
            EXPECT_EQ(0, run.status) << report << ": " << run.err;
            // rfind with position 0 compares at the start only: the output must begin with "ok: ",
            // and the node count after it is left open.
            EXPECT_EQ(0u, run.out.rfind("ok: ", 0)) << report << ": " << run.out;
        }
    }

    ToolFolder work;
    std::vector<std::string> reports;
};

TEST(ReportSchemaFiles, AreWhatTheirGeneratorWrites)
{
    // The exit status alone decides; the script's output is shown when the check fails. It goes
    // through env so that python3 is found on the PATH.
    const ToolResult run = RunProgram("/usr/bin/env", {"python3", std::string(TARVEL_SOURCE_DIR) +
                                                                      "/scripts/report_schemas.py", "--check"});
    EXPECT_EQ(0, run.status) << run.out << run.err;
}

TEST(ReportSchemaFiles, CarryTheVersionThatTheReadmeNames)
{
    const std::string readme = ReadWhole(std::string(TARVEL_SOURCE_DIR) + "/README.md");
    // "." does not match a line break in this regex dialect, so [\s\S] is used to cross lines. The
    // lazy repeat stops at the first three-part version after "Report schema".
    const std::regex named("Report schema[\\s\\S]*?version ([0-9]+\\.[0-9]+\\.[0-9]+)");
    std::smatch version;
    ASSERT_TRUE(std::regex_search(readme, version, named)) << "the README names no schema version";
    // The closing quote belongs to both searches: without it, a README that names 1.2.3 would also
    // match a schema carrying 1.2.30.
    EXPECT_NE(std::string::npos, ReadWhole(XmlSchema()).find("version=\"" + version[1].str() + "\""));
    EXPECT_NE(std::string::npos, ReadWhole(JsonSchema()).find("report-schema:" + version[1].str() + "\""));
}

TEST_F(ReportSchema, EveryFilterOfEveryElementValidates)
{
    EveryElement tree;
    SaveEveryFilter(tree.root, "full");
    ExpectAllValid();
}

TEST_F(ReportSchema, TheCompactObjectFormValidates)
{
    EveryElement tree;
    // Must come before the saves, which read the option while writing. TearDown puts it back to 0.
    TarvelBasicNode::SetOptions(1);
    SaveEveryFilter(tree.root, "compact");
    ExpectAllValid();
    // The object's attribute children are attributes of its element.
    EXPECT_NE(std::string::npos, ReadWhole(work.File("compact-127.xml")).find(" colour=\"red &amp; &quot;dark&quot;\""));
}

TEST_F(ReportSchema, ANodeSavedAloneValidates)
{
    // Any element can be the document's: a metric with several values, an
    // object, a private node (a document that is one block).
    EveryElement tree;
    // Saves the object as the top of its own document, although its class and the set around it
    // lie outside the part that is saved.
    SaveEveryFilter(tree.part, "object");
    TarvelNode* found = nullptr;
    // Passing null starts the scan and passing the last child continues it. The scan finds
    // "counts", the integer metric holding 12 and -15.
    for (TarvelNode* child = tree.root->ScanChildren(2, nullptr); child; child = tree.root->ScanChildren(2, child))
        if (child->GetName() == U("counts"))
            found = child;
    ASSERT_NE(nullptr, found);
    SaveEveryFilter(found, "metric");
    TarvelNode* secret = new TarvelNode(2, tree.root);
    secret->SetName(U("secret"));
    secret->SetPrivate(1);
    // Gives the private node some content, so the block holds a nested element as well.
    new TarvelSet(secret);
    for (int format : {cXml, cJson})
    {
        const std::string path = work.File(std::string("block") + (format == cJson ? ".json" : ".xml"));
        ASSERT_EQ(0, secret->SaveStreamAsFile(QelUnicodeString(path.c_str()), 64, U(""), format));
        // Shows that a block was really written. Otherwise DecodedBlocks would find nothing in the
        // file, and the check of its content would pass without checking anything. The word
        // appears in both forms, as an element name and as a class.
        EXPECT_NE(std::string::npos, ReadWhole(path).find("Data"));
        reports.push_back(path);
    }
    ExpectAllValid();
}

TEST_F(ReportSchema, JournalFilesValidate)
{
    // A snapshot, then partial files of openings with every kind of event:
    // creations, changes of data and of properties, moves, deletions, a
    // subtree cut out, and the values of a multi-valued metric.
    EveryElement tree;
    const QelUnicodeString directory(work.Path().c_str());
    // Comes before the changes below, so that they fall into the journal. No OpenTransaction is
    // needed for the first round; the later rounds each call it before their changes.
    ASSERT_EQ(0, tree.root->SaveAtCloseTransaction(directory, U("run")));
    TarvelObject* added = new TarvelObject(tree.part->GetFather());
    added->SetName(U("Added"));
    added->SetOid(QelString("00CD"), 1);
    TarvelMetric* values = new TarvelMetric(tree.root);
    values->SetName(U("values"));
    values->SetValue(1, 1);
    values->SetValue(2, 2);
    tree.part->SetOperation(U("Update"));
    tree.part->SetHideStatus(1);
    tree.massClass->SetAlias(U("Heft"));
    ASSERT_EQ(0, tree.root->CloseTransaction(1));
    ASSERT_EQ(0, tree.root->OpenTransaction());
    // This object was created in the first opening and is deleted in the second, which is why the
    // Delete event is looked for in run_2.xml further down.
    added->Delete();
    TarvelNode* moved = tree.part->GetFather();
    // The set that holds the part moves from below the execution to directly below root, with
    // everything in it.
    tree.root->Append(moved);
    TarvelNode* cut = nullptr;
    for (TarvelNode* child = tree.root->ScanChildren(2, nullptr); child; child = tree.root->ScanChildren(2, child))
        if (child->GetName() == U("texts"))
            cut = child;
    ASSERT_NE(nullptr, cut);
    // From here on the metric is outside the tree, and root->Delete() in the destructor of the
    // tree will not reach it.
    cut->CutFromFather();
    ASSERT_EQ(0, tree.root->CloseTransaction(1));
    // An opening without any change, closed at once, so that an empty round is covered as well.
    ASSERT_EQ(0, tree.root->OpenTransaction());
    ASSERT_EQ(0, tree.root->CloseTransaction(1));
    // Frees the metric cut out above. This waits until the last transaction that could mention it
    // has been closed.
    cut->Delete();
    for (const auto& entry : std::filesystem::directory_iterator(work.Path()))
        if (entry.path().extension() == ".xml")
            reports.push_back(entry.path().string());
    // A directory is listed in no fixed order; sorting makes the order of the checks and of their
    // messages repeatable.
    std::sort(reports.begin(), reports.end());
    ASSERT_GE(reports.size(), 3u) << "a snapshot and two partial files";
    EXPECT_NE(std::string::npos, ReadWhole(work.File("run_2.xml")).find("Delete=\"1\""));
    ExpectAllValid();
}

TEST_F(ReportSchema, TheExpectedReportsOfTheTestsValidate)
{
    // These files are read in place. Only the decoded blocks are written, and they go to the work
    // folder, so the source tree stays unchanged.
    const std::string expected = std::string(TARVEL_SOURCE_DIR) + "/tests/service/expected";
    for (const auto& entry : std::filesystem::directory_iterator(expected))
        if (entry.path().extension() == ".xml" || entry.path().extension() == ".json")
            reports.push_back(entry.path().string());
    ExpectAllValid();
}

TEST_F(ReportSchema, TheSampleClientsReportsAndTheToolsOutputsValidate)
{
    const std::string client = std::string(TARVEL_BINARY_DIR) + "/examples/transfer_report";
    // The sample client is run from the build folder and gets the work folder as its argument; the
    // two reports named below are expected there afterwards.
    const ToolResult sample = RunProgram(client, {work.Path()});
    ASSERT_EQ(0, sample.status) << sample.err;
    const std::string xml = work.File("transfer_report.xml");
    reports = {xml, work.File("transfer_report.json")};
    // The tool's conversions, under two filters, and a replayed journal.
    for (const char* out : {"converted.xml", "converted.json", "filtered.json"})
    {
        std::vector<std::string> args{"convert", xml, "-o", work.File(out), "--quiet"};
        // Only this output gets a filter. 0x10016 is 0x10000 + 16 + 4 + 2, or 65558, a mix that
        // cFilters does not contain.
        if (std::string(out) == "filtered.json")
            args.insert(args.end(), {"--filter", "0x10016"});
        const ToolResult run = RunTool(args);
        ASSERT_EQ(0, run.status) << run.err;
        reports.push_back(work.File(out));
    }
    EveryElement tree;
    ASSERT_EQ(0, tree.root->SaveAtCloseTransaction(QelUnicodeString(work.Path().c_str()), U("journal")));
    // One new node gives the journal a change to replay on top of its starting state.
    new TarvelSet(tree.root);
    ASSERT_EQ(0, tree.root->CloseTransaction(1));
    // The tool is told the folder and the base name given to SaveAtCloseTransaction, and has to
    // find the files of the journal from these two.
    const ToolResult replay = RunTool({"replay", work.Path(), "journal", "-o", work.File("replayed.xml"), "--quiet"});
    ASSERT_EQ(0, replay.status) << replay.err;
    reports.push_back(work.File("replayed.xml"));
    ExpectAllValid();
}

// ---- Reports that the writers never write ------------------------------------

struct Refused
{
    const char* name;       // the case's name in the test's name
    const char* what;
    const char* xml;        // a report, or null when the case has no XML form
    // The line is counted within the xml text alone, without cHead. The test adds one for the
    // declaration line in front.
    const char* xmlWhere;   // the line of the problem ("line N")
    const char* json;       // a report, or null
    // "/" stands for the whole document. Ajv gives an empty path there, and the script in
    // SchemaCheck.h prints it as "/".
    const char* jsonWhere;  // the JSON pointer of the problem
};

// Has to stay exactly one line, because the expected line numbers are shifted by one for it.
const char* const cHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

const Refused cRefused[] = {
    {"UnknownElement", "an unknown element",
     "<Node Id=\"1\" Name=\"Root\">\n<Colour Id=\"2\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Colour\",\"Id\":2}]}", "/children/0/class"},
    {"MissingId", "a missing Id, which every named node carries",
     "<Node Id=\"1\">\n<Set Name=\"ObjectSet\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Set\",\"Name\":\"ObjectSet\"}]}", "/children/0"},
    {"EmptyName", "an empty Name, which is never written",
     "<Node Id=\"1\">\n<Set Id=\"2\" Name=\"\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Set\",\"Id\":2,\"Name\":\"\"}]}", "/children/0"},
    {"MissingKind", "a missing metric kind",
     "<Node Id=\"1\">\n<Metric Id=\"2\" Name=\"m\" isSet=\"F\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Metric\",\"Id\":2,\"Name\":\"m\",\"isSet\":false}]}",
     "/children/0"},
    {"StatusNotAName", "a status that is no status name",
     "<Node Id=\"1\">\n<Execution Id=\"2\" status=\"Done\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Execution\",\"Id\":2,\"status\":\"Done\"}]}",
     "/children/0"},
    {"SeverityNotAName", "a severity that is no severity name",
     "<Node Id=\"1\">\n<Notification Id=\"2\" Sev=\"16\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Notification\",\"Id\":2,\"Sev\":\"16\"}]}",
     "/children/0"},
    {"BooleanTrue", "a boolean true",
     "<Node Id=\"1\">\n<Metric Id=\"2\" type=\"integer\" isSet=\"true\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Metric\",\"Id\":2,\"type\":\"boolean\","
     "\"isSet\":true,\"value\":\"true\"}]}",
     "/children/0"},
    {"FlagFalse", "a flag written false", "<Node Id=\"1\" Hidden=\"F\"/>\n", "line 1",
     "{\"class\":\"Node\",\"Id\":1,\"Hidden\":false}", "/"},
    {"IdNotInteger", "an id that is no integer", "<Node Id=\"1\">\n<Set Id=\"two\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Set\",\"Id\":\"2\"}]}", "/children/0"},
    {"DateInAnotherForm", "a date in another form", nullptr, nullptr,
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Metric\",\"Id\":2,\"type\":\"date\","
     "\"isSet\":true,\"value\":\"2013-01-05T09:07:03\"}]}",
     "/children/0"},
    {"ArrayForASingleValue", "a value array where a single value belongs",
     "<Node Id=\"1\">\n<Metric Id=\"2\" type=\"integer\" isSet=\"T\">\n<value value=\"12\"/>\n</Metric>\n</Node>\n",
     "line 4",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Metric\",\"Id\":2,\"type\":\"integer\","
     "\"isSet\":true,\"value\":[12],\"children\":[]}]}",
     "/children/0"},
    {"ValuesOutsideAMetric", "values outside a metric",
     "<Node Id=\"1\">\n<Set Id=\"2\">\n<value value=\"1\"/>\n<value value=\"2\"/>\n</Set>\n</Node>\n", "line 3",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Set\",\"Id\":2,\"value\":[1,2],\"children\":[]}]}",
     "/children/0"},
    {"UnknownMember", "an unknown JSON member", "<Node Id=\"1\">\n<Notification Id=\"2\" colour=\"red\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Notification\",\"Id\":2,\"colour\":\"red\"}]}",
     "/children/0"},
    {"EventOutsideAListing", "an event outside a transaction's listing",
     "<Node Id=\"1\">\n<Set Id=\"2\" Create=\"1\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Set\",\"Id\":2,\"Create\":\"1\"}]}", "/"},
    {"ChildrenInAListing", "a node with children in a transaction's listing",
     "<Transaction status=\"Open\" Transaction=\"1\" NextOper=\"2\">\n<Set Id=\"2\" Create=\"1\">\n<Set Id=\"3\"/>\n"
     "</Set>\n</Transaction>\n",
     "line 3",
     "{\"class\":\"Transaction\",\"status\":\"Open\",\"Transaction\":\"1\",\"NextOper\":\"2\",\"children\":[{\"class\":"
     "\"Set\",\"Id\":2,\"Create\":\"1\",\"children\":[{\"class\":\"Set\",\"Id\":3}]}]}",
     "/"},
    {"BlockNotBase64", "a private block that is no base64",
     "<Node Id=\"1\">\n<Data encoding=\"1\" value=\"not base64!\"/>\n</Node>\n", "line 2",
     "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Data\",\"encoding\":\"1\",\"value\":\"not base64!\"}]}",
     "/children/0"},
};

// GoogleTest finds this function through the type of its argument and uses it to show a parameter.
// Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Refused& c, std::ostream* out)
{
    *out << c.what;
}

class RefusedReport : public ::testing::TestWithParam<Refused>
{
  protected:
    // Each case has a folder of its own, so all of them can use the names refused.xml and
    // refused.json.
    ToolFolder work;
};

// The place a validator names: "line N" (libxml2's ":N:" after the file
// name), or a JSON pointer (Ajv's instance path, the tool's pointer).
TEST_P(RefusedReport, IsRefusedByBothValidatorsAndTheToolAtItsPlace)
{
    const Refused& c = GetParam();
    if (c.xml)
    {
        const std::string path = work.File("refused.xml");
        ASSERT_TRUE(WriteWhole(path, std::string(cHead) + c.xml));
        const Verdict lint = XmlLint({path});
        EXPECT_FALSE(lint.valid) << c.what << ": xmllint accepts it";
        const std::string line = std::string(c.xmlWhere).substr(5);
        EXPECT_NE(std::string::npos, lint.output.find(path + ":" + std::to_string(std::stoi(line) + 1) + ":"))
            << c.what << ": " << lint.output;
        const ToolResult run = RunTool({"validate", path, "--schema"});
        // Status 1 means that the report was checked and refused. Status 2, in the tests further
        // down, means that the check could not be made.
        EXPECT_EQ(1, run.status) << c.what << ": " << run.out << run.err;
        EXPECT_NE(std::string::npos,
                  run.err.find(path + ": line " + std::to_string(std::stoi(line) + 1) + ", column "))
            << c.what << ": " << run.err;
    }
    if (c.json)
    {
        const std::string path = work.File("refused.json");
        ASSERT_TRUE(WriteWhole(path, c.json));
        const Verdict ajv = Ajv({path});
        EXPECT_FALSE(ajv.valid) << c.what << ": Ajv accepts it";
        const std::string where = c.jsonWhere;
        // The colon after the pointer marks its end, so "/children/0" is not satisfied by an error
        // at "/children/0/class". One matching line is enough; Ajv may name further places.
        EXPECT_NE(std::string::npos, ajv.output.find(path + ": " + where + ":")) << c.what << ": " << ajv.output;
        const ToolResult run = RunTool({"validate", path, "--schema"});
        EXPECT_EQ(1, run.status) << c.what << ": " << run.out << run.err;
        // There is no colon after the pointer here, so the tool may name a place further inside,
        // such as "/children/0/colour". NamesTheMemberThatIsWrongInAJsonObject checks for the
        // exact member.
        EXPECT_NE(std::string::npos, run.err.find(path + ": " + where)) << c.what << ": " << run.err;
    }
}

// The name of the row becomes the end of the test's name, so a single case can be picked with a
// filter. GoogleTest accepts only letters, digits and underscores there, and each name once.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedReport, ::testing::ValuesIn(cRefused),
                         [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

TEST(ValidateSchemaCommand, NamesTheSchemaItCannotUse)
{
    ToolFolder work;
    const std::string report = work.File("run.xml");
    ASSERT_TRUE(WriteWhole(report, std::string(cHead) + "<Node Id=\"1\"/>\n"));
    // Well-formed XML that is no XML Schema, so the file can be read and the refusal concerns its
    // content.
    ASSERT_TRUE(WriteWhole(work.File("bad.xsd"), "<nothing/>"));
    ToolResult run = RunTool({"validate", report, "--schema", work.File("bad.xsd")});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(0u, run.err.rfind("tarvel-report: " + work.File("bad.xsd") + ": not a usable XML Schema", 0)) << run.err;
    // One line break in the whole output means a single message, with nothing from the XML library
    // around it.
    EXPECT_EQ(1, tooltest::Occurrences(run.err, "\n")) << run.err;
    // "--schema REPORT": the report, with the installed schema.
    run = RunTool({"validate", "--schema", report});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("ok: 1 nodes\n", run.out);
    // The lone argument is again taken as the report, so the error is about a report that cannot
    // be opened.
    run = RunTool({"validate", "--schema", work.File("missing.xml")});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find("No such file or directory")) << run.err;
}

// A file of neither form gets the answer every command gives, whatever its
// first bytes: an array at the top once crashed the JSON check.
TEST(ValidateSchemaCommand, AnswersWhatIsNoReportAsTheLoaderDoes)
{
    ToolFolder work;
    const struct
    {
        const char* what;
        // A std::string rather than a pointer, because the binary row is built with an explicit
        // length of 6. That row splits its literal after \x7f because the "E" that follows is a
        // hexadecimal digit and would otherwise be read as part of the escape.
        std::string text;
        int status;
        const char* said;
    } rows[] = {
        {"an array at the top", "[1]", 1, "byte 0: not a report"},
        {"an empty file", "", 1, "byte 0: an empty file is not a report"},
        {"binary bytes", std::string("\x7f" "ELF\x02\x01", 6), 1, "byte 0: not a report"},
        {"a byte order mark's byte after a blank", " \xBF{\"class\":\"Node\"}", 1, "byte 1: not a report"},
    };
    for (const auto& row : rows)
    {
        const std::string path = work.File("input");
        ASSERT_TRUE(WriteWhole(path, row.text));
        const ToolResult run = RunTool({"validate", path, "--schema"});
        EXPECT_EQ(row.status, run.status) << row.what << ": " << run.err;
        // The message must start the output, with the path and the byte where the file stops
        // looking like a report. For the last row this is byte 1, since the blank at byte 0 is
        // passed over.
        EXPECT_EQ(0u, run.err.rfind("tarvel-report: " + path + ": " + row.said, 0)) << row.what << ": " << run.err;
        EXPECT_EQ(1, tooltest::Occurrences(run.err, "\n")) << row.what << ": " << run.err;
    }
    std::filesystem::create_directories(work.File("folder"));
    const ToolResult run = RunTool({"validate", work.File("folder"), "--schema"});
    // A folder cannot be read as a report at all, so the status is 2, while the files above are
    // read and refused with 1.
    EXPECT_EQ(2, run.status);
    EXPECT_EQ("tarvel-report: " + work.File("folder") + ": is a directory\n", run.err);
}

TEST(ValidateSchemaCommand, ChecksThePrivateBlocksAsDocuments)
{
    // A block whose decoded text is no report element.
    ToolFolder work;
    QelUnicodeString block("<Colour/>");
    TarvelXMLStream buffer(QelUnicodeString(), TarvelStreamBuffer::cGrowMode | TarvelStreamBuffer::cEncodingBlock,
                           TarvelStreamBuffer::cReportBufferSize);
    ASSERT_EQ(0, buffer.AddStringInBuffer(block));
    QelUnicodeString encoded;
    // Encodes in the same mode that DecodedBlocks decodes with, so the validators get the original
    // text back.
    ASSERT_EQ(0, buffer.GetEncodedStream(TarvelStreamBuffer::cCompressedBase64, encoded));
    const std::string xml = work.File("block.xml");
    const std::string json = work.File("block.json");
    // Attribute order and spacing follow the writers, because DecodedBlocks finds blocks by a
    // fixed pattern. A different layout would go unnoticed by it, and the block would not be
    // checked.
    ASSERT_TRUE(WriteWhole(xml, std::string(cHead) + "<Node Id=\"1\">\n<Data encoding=\"1\" value=\"" +
                                    encoded.UTF8() + "\"/>\n</Node>\n"));
    // Base64 contains no quote or backslash, and a plain "/" is allowed in a JSON string, so the
    // text can be inserted as it is. The order of the members matters here as well.
    ASSERT_TRUE(WriteWhole(json, "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Data\",\"encoding\":\"1\","
                                 "\"value\":\"" + encoded.UTF8() + "\"}]}"));
    ToolResult run = RunTool({"validate", xml, "--schema"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find(xml + ": line 3, column ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("private block, line 1, column ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Colour")) << run.err;
    run = RunTool({"validate", json, "--schema"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find(json + ": /children/0, private block, line 1, column ")) << run.err;
    // Both validators see the block as a document of its own.
    std::filesystem::create_directories(work.File("blocks"));
    // Both decoded blocks go to xmllint, even the one from the JSON report. The name of the report
    // is part of the block's file name, so the two do not overwrite each other.
    EXPECT_FALSE(CheckReports({xml, json}, work.File("blocks")).empty());
}

TEST(ValidateSchemaCommand, RefusesAJsonReportNestedBeyondItsDepth)
{
    ToolFolder work;
    // Wraps one innermost object in the given number of levels, so the depth is levels + 1:
    // nested(2) has three objects inside one another.
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "{\"class\":\"Node\",\"children\":[";
        text += "{\"class\":\"Node\"}";
        for (int i = 0; i < levels; ++i)
            text += "]}";
        return text;
    };
    const std::string path = work.File("deep.json");
    // Tests both sides of the limit: 9999 wrappers make 10000 objects and pass, 10000 wrappers
    // make 10001 and are refused.
    ASSERT_TRUE(WriteWhole(path, nested(9999)));
    ToolResult run = RunTool({"validate", path, "--schema"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("ok: 10000 nodes\n", run.out);
    ASSERT_TRUE(WriteWhole(path, nested(10000)));
    run = RunTool({"validate", path, "--schema"});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find("nested deeper than 10000 objects: not checked")) << run.err;
    EXPECT_EQ(1, tooltest::Occurrences(run.err, "\n")) << run.err;
    // The place is named with the middle of its pointer left out.
    EXPECT_NE(std::string::npos, run.err.find(": /children/0/children/0/children/0/.../children/0/children/0/children"))
        << run.err;
    // The full pointer repeats the eleven characters of "/children/0" for each level, over 100000
    // in all, so the short message depends on the shortening.
    EXPECT_LT(run.err.size(), 400u) << run.err;
    // A schema of another form is checked as one document, to a depth of
    // 200 objects.
    const std::string schema = work.File("any.schema.json");
    // This schema accepts any object, so only the depth decides: 199 wrappers make 200 objects and
    // pass, 200 make 201 and do not.
    ASSERT_TRUE(WriteWhole(schema, "{\"type\": \"object\"}"));
    ASSERT_TRUE(WriteWhole(path, nested(199)));
    run = RunTool({"validate", path, "--schema", schema});
    EXPECT_EQ(0, run.status) << run.err;
    ASSERT_TRUE(WriteWhole(path, nested(200)));
    run = RunTool({"validate", path, "--schema", schema});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find("nested deeper than 200 objects")) << run.err;
}

TEST(ValidateSchemaCommand, ChecksADeepXmlReport)
{
    // The XML check keeps no call stack per level.
    ToolFolder work;
    const int depth = 200000;
    std::string text = std::string(cHead);
    // Only an estimate that saves repeated regrowth; the string still grows as needed.
    text.reserve(static_cast<std::size_t>(depth) * 20);
    for (int i = 0; i < depth; ++i)
        text += "<Node Id=\"" + std::to_string(i + 1) + "\">\n";
    for (int i = 0; i < depth; ++i)
        text += "</Node>\n";
    const std::string path = work.File("deep.xml");
    ASSERT_TRUE(WriteWhole(path, text));
    const ToolResult run = RunTool({"validate", path, "--schema"});
    EXPECT_EQ(0, run.status) << run.err;
    // Each level is one node, so the count shows that the whole depth was read.
    EXPECT_EQ("ok: " + std::to_string(depth) + " nodes\n", run.out);
}
} // namespace

namespace
{
TEST(ValidateSchemaCommand, NamesTheMemberThatIsWrongInAJsonObject)
{
    // An object that matches none of its class's forms: the tool says which
    // member is wrong in its form in a tree.
    const struct
    {
        // The pointer goes down to the member itself. The same three reports stand in cRefused as
        // UnknownMember, StatusNotAName and FlagFalse, where the place is only the object around
        // it.
        const char* member;
        const char* report;
    } cases[] = {
        {"/children/0/colour", "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Notification\",\"Id\":2,"
                               "\"colour\":\"red\"}]}"},
        {"/children/0/status", "{\"class\":\"Node\",\"Id\":1,\"children\":[{\"class\":\"Execution\",\"Id\":2,"
                               "\"status\":\"Done\"}]}"},
        {"/Hidden", "{\"class\":\"Node\",\"Id\":1,\"Hidden\":false}"},
    };
    ToolFolder work;
    const std::string path = work.File("wrong.json");
    for (const auto& c : cases)
    {
        ASSERT_TRUE(WriteWhole(path, c.report));
        const ToolResult run = RunTool({"validate", path, "--schema"});
        EXPECT_EQ(1, run.status) << c.report;
        // The blank, bracket and quote after the pointer fix its end, so a place further inside,
        // or only the object around the member, does not match.
        EXPECT_NE(std::string::npos, run.err.find(std::string(": ") + c.member + " (\"")) << run.err;
        EXPECT_EQ(1, tooltest::Occurrences(run.err, "\n")) << run.err;
    }
}
} // namespace

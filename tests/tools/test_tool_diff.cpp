// tarvel-report diff: what changed between two reports of a run.

#include "ToolRun.h"
#include "test_tool_export_runs.h"

using namespace tooltest;

namespace
{
// Holds two saved reports of a nightly run, written anew for each test, so a test may add files to
// the folder without disturbing another. A fatal failure in SetUp makes googletest skip the test
// body, so the tests can take both reports as present.
class DiffTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(work.Path().empty());
        nightOne = work.File("night1.xml");
        nightTwo = work.File("night2.xml");
        ASSERT_TRUE(SaveNightlyRun(1, nightOne));
        ASSERT_TRUE(SaveNightlyRun(2, nightTwo));
    }

    ToolFolder work;
    std::string nightOne, nightTwo;
};

TEST_F(DiffTest, ListsExactlyTheObjectsAndNotificationsThatChanged)
{
    ToolResult result = RunTool({"diff", nightOne, nightTwo});
    // Status 1 stands for a difference, 0 for equal reports and 2 for an error, as the tests below
    // check. A difference is no failure of the tool, so the error output has to stay empty.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    // The output is compared as one text, so the order of its lines counts too: objects,
    // notifications, summary. The new "Mass" makes P1 one changed object; the indented attribute
    // line has no count of its own in the summary.
    EXPECT_EQ(result.out, "--- " + nightOne + "\n+++ " + nightTwo + "\n" +
                              "object added: class Part, OID P4, name \"Part\"\n"
                              "object removed: class Part, OID P2, name \"Part\"\n"
                              "object changed: class Part, OID P1, name \"Part\"\n"
                              "  attribute \"Mass\": 0.25 -> 0.5\n"
                              "notification added: Warning MassEstimated \"Mass taken from the drawing\" on OID P1\n"
                              "summary: objects 1 added, 1 removed, 1 changed; notifications 1 added, 0 removed; "
                              "0 metrics and 0 statuses changed\n");

    // The JSON form keeps its keys when a kind has no change: "metrics" and "statuses" are there
    // as empty arrays. Attribute values are given as texts, "0.25" and not 0.25.
    result = RunTool({"diff", "--json", nightOne, nightTwo});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out,
              R"({"same":false,"objects":{)"
              R"("added":[{"class":"Part","oid":"P4","name":"Part","path":["ObjectSet","Part"]}],)"
              R"("removed":[{"class":"Part","oid":"P2","name":"Part","path":["ObjectSet","Part"]}],)"
              R"("changed":[{"class":"Part","oid":"P1","name":"Part","path":["ObjectSet","Part"],)"
              R"("changes":[{"field":"attribute","attribute":"Mass","before":"0.25","after":"0.5"}]}]},)"
              R"("notifications":{"added":[{"severity":"Warning","code":"MassEstimated",)"
              R"("message":"Mass taken from the drawing","object_oid":"P1","object_name":"Part",)"
              R"("owner":["ObjectSet","Part"]}],"removed":[]},"metrics":[],"statuses":[]})"
              "\n");

    // The other way round, what was added is removed.
    result = RunTool({"diff", "--json", nightTwo, nightOne});
    EXPECT_EQ(result.status, 1) << result.err;
    // The objects have a "removed" array as well, but its entries start with "class". With
    // "severity" right after the bracket the search can match the array of the notifications
    // alone.
    EXPECT_NE(result.out.find(R"("removed":[{"severity":"Warning","code":"MassEstimated")"), std::string::npos)
        << result.out;
}

TEST_F(DiffTest, AReportIsTheSameAsItself)
{
    // A copy of another name and the report itself.
    const std::string copy = work.File("copy.xml");
    ASSERT_TRUE(WriteWhole(copy, ReadWhole(nightTwo)));
    ToolResult result = RunTool({"diff", nightTwo, copy});
    EXPECT_EQ(result.status, 0) << result.err;
    // The two header lines come even when nothing differs; the "same" line then takes the place of
    // the changes and the summary.
    EXPECT_EQ(result.out, "--- " + nightTwo + "\n+++ " + copy + "\nsame: no difference\n");
    result = RunTool({"diff", "--json", nightTwo, nightTwo});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, R"({"same":true,"objects":{"added":[],"removed":[],"changed":[]},)"
                          R"("notifications":{"added":[],"removed":[]},"metrics":[],"statuses":[]})"
                          "\n");
}

// Statuses and metrics, objects without an OID matched by their path, and
// the other fields of an object.
TEST_F(DiffTest, ComparesStatusesMetricsAndObjectsWithoutOid)
{
    // Saves one of two variants of a report and returns whether that worked. Whatever does not
    // depend on run is the same in both files and must not show up in the diff.
    auto save = [](int run, const std::string& path) {
        RunParts parts = NewRun();
        // The expected output below names these numbers: 2 and 4 come out as Warning and Error
        // here, 1 and 8 as Succeeded and Abort on the engine.
        parts.execution->SetStatus(run == 1 ? 2 : 4);
        TarvelEngine* engine = new TarvelEngine(parts.execution);
        engine->SetName("CopyEngine");
        engine->SetStatus(run == 1 ? 1 : 8);
        TarvelMetric* read = new TarvelMetric(parts.execution);
        read->SetKey("ObjectsRead");
        read->SetValue(run == 1 ? 3 : 4);
        TarvelMetric* once = new TarvelMetric(engine);
        // The value is 2 in both runs and just the key differs, so this must count as one metric
        // removed and one added, not as a changed one.
        once->SetKey(run == 1 ? "Retries" : "Threads");
        once->SetValue(2);
        // Two objects without an OID, one of a name twice: matched by their
        // path, the second of a path by its rank.
        for (int i = 0; i < 2; ++i)
        {
            TarvelObject* folder = new TarvelObject(parts.objects);
            folder->SetName("Folder");
            // Both folders have the path "ObjectSet/Folder". Only the second one of run 2 differs,
            // so one changed object is expected, with its operation and its properties.
            folder->SetOperation(run == 2 && i == 1 ? "Delete" : "Update");
            if (run == 2 && i == 1)
                folder->SetProperty(TarvelBaseObject::DeleteProperty, 1);
        }
        TarvelObject* part = AddPart(parts, "P1", "Update", 1);
        // Run 2 changes the type of P1 and gives it an attribute; run 1 alone has the
        // notification, which the diff must then report as removed.
        if (run == 2)
        {
            part->SetObjectType(TarvelNode::Instance);
            TarvelAttribute* colour = new TarvelAttribute(part);
            colour->SetName("Colour");
            colour->SetValue(QelUnicodeString("red"));
        }
        else
            Notify(part, 16, "Locked", "checked out");
        // The result is kept in a variable so that the tree is deleted whether or not the file
        // could be written.
        const int saved = parts.root->SaveStreamAsFile(path.c_str(), cRunReportFilter, QelUnicodeString(), 1);
        parts.root->Delete();
        return saved == 0;
    };
    const std::string a = work.File("a.xml");
    const std::string b = work.File("b.xml");
    ASSERT_TRUE(save(1, a));
    ASSERT_TRUE(save(2, b));
    ToolResult result = RunTool({"diff", a, b});
    EXPECT_EQ(result.status, 1) << result.err;
    // An object without an OID is named by its path. The metrics of the execution stand without an
    // owner, those of the engine after "CopyEngine/". Threads, ObjectsRead and Retries make the 3
    // metrics, the execution and the engine the 2 statuses.
    EXPECT_EQ(result.out, "--- " + a + "\n+++ " + b + "\n" +
                              "execution changed: \"Nightly\": status Warning -> Error\n"
                              "engine changed: \"CopyEngine\": status Succeeded -> Abort\n"
                              "object changed: no class, path \"ObjectSet/Folder\"\n"
                              "  operation: Update -> Delete\n"
                              "  properties: (none) -> Delete\n"
                              "object changed: class Part, OID P1, name \"Part\"\n"
                              "  type: Entity -> Instance\n"
                              "  attribute \"Colour\": (none) -> red\n"
                              "notification removed: Error Locked \"checked out\" on OID P1\n"
                              "metric added: CopyEngine/Threads: \"2\"\n"
                              "metric changed: ObjectsRead: \"3\" -> \"4\"\n"
                              "metric removed: CopyEngine/Retries: \"2\"\n"
                              "summary: objects 0 added, 0 removed, 2 changed; notifications 0 added, 1 removed; "
                              "3 metrics and 2 statuses changed\n");

    result = RunTool({"diff", "--json", a, b});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find(R"("statuses":[{"change":"changed","what":"execution","name":"Nightly",)"
                              R"("before":"Warning","after":"Error"},)"),
              std::string::npos)
        << result.out;
    // A metric that one report lacks has null on that side, which a script can tell from an empty
    // text.
    EXPECT_NE(result.out.find(R"({"change":"added","owner":["CopyEngine"],"name":"Threads","before":null,)"
                              R"("after":"2"})"),
              std::string::npos)
        << result.out;
}

TEST_F(DiffTest, ErrorsGiveOneLineAndStatusTwo)
{
    const std::string notReport = work.File("notes.xml");
    ASSERT_TRUE(WriteWhole(notReport, "<notes/>\n"));
    const std::string broken = work.File("broken.xml");
    // The text ends inside the tag of the execution, so this file fails as XML, while the one
    // above is well-formed but no report.
    ASSERT_TRUE(WriteWhole(broken, "<Node Id=\"1\" Name=\"Root\">\n<Execution"));
    struct Case
    {
        std::vector<std::string> args;
        std::string named;   // the file the error line names, empty for usage errors
    };
    // The bad file stands once first and twice second, so the error has to name the file at fault
    // and not just the first argument.
    const std::vector<Case> cases = {
        {{"diff", nightOne, work.File("missing.xml")}, work.File("missing.xml")},
        {{"diff", notReport, nightOne}, notReport},
        {{"diff", nightOne, broken}, broken},
        {{"diff", nightOne}, ""},
        {{"diff", nightOne, nightTwo, "--colour"}, ""},
    };
    for (const Case& c : cases)
    {
        ToolResult result = RunTool(c.args);
        EXPECT_EQ(result.status, 2) << c.args.back() << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.args.back();
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // rfind with position 0 tests for a prefix. For the usage errors named is empty and only
        // the name of the tool is checked.
        EXPECT_EQ(result.err.rfind("tarvel-report: " + c.named, 0), 0u) << result.err;
    }
}
} // namespace

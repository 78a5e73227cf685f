// tarvel-report replay on a journal written here with the library: the
// model it saves equals the live model saved at the same point, also when
// the journal breaks off (a gap, an unreadable partial file), in which case
// what could be replayed is saved and the broken file is named.

#include "ToolRun.h"

#include <TarvelModel/TarvelModel.h>

#include <regex>

using namespace tooltest;

namespace
{
class ToolReplay : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TarvelBasicNode::GetDefaultReportStyleSheet(styleSheet);
        journal = work.File("journal");
        std::filesystem::create_directory(journal);
        WriteJournal();
    }

    // The live model as a report in format (1 XML, 2 JSON), as the tool
    // saves a replayed one.
    std::string LiveText(int format)
    {
        const std::string path = work.File(format == 2 ? "live.json" : "live.xml");
        if (live->SaveStreamAsFile(path.c_str(), 127, styleSheet, format) != 0)
            return "(save failed)";
        return ReadWhole(path);
    }

    TarvelNode* Named(const char* name, TarvelBasicNode* father)
    {
        TarvelNode* node = new TarvelNode(2, father);
        node->SetName(name);
        return node;
    }

    TarvelObject* Object(const char* name, const char* oid, TarvelBasicNode* father)
    {
        TarvelObject* object = new TarvelObject(father);
        object->SetName(name);
        object->SetOid(oid, 1);
        object->SetObjectType(TarvelNode::Entity);
        return object;
    }

    void Close()
    {
        ASSERT_EQ(live->CloseTransaction(1), 0);
        after.push_back(LiveText(1));
        live->OpenTransaction();
    }

    // A snapshot and three partial files; after[k] is the live model after
    // closing k (after[0] the snapshot's).
    void WriteJournal()
    {
        live = Named("Root", nullptr);
        TarvelExecution* execution = new TarvelExecution(live);
        execution->SetName("Run");
        TarvelSet* objects = new TarvelSet(execution);
        objects->SetName("ObjectSet");
        TarvelSet* others = new TarvelSet(execution);
        others->SetName("Others");
        TarvelClassObject* part = new TarvelClassObject(execution);
        part->SetName("Part");
        TarvelObject* p1 = Object("P1", "00A1", objects);
        p1->SetObjectClass(part, 0);
        TarvelMetric* duration = new TarvelMetric(execution);
        duration->SetName("Duration");
        duration->SetValue(1);
        ASSERT_EQ(live->SaveAtCloseTransaction(journal.c_str(), "run"), 0);
        after.push_back(LiveText(1));

        // 1: objects and a notification made, a value changed.
        TarvelObject* p2 = Object("P2", "00A2", objects);
        p2->SetFromObject(p1);
        TarvelAttribute* mass = new TarvelAttribute(p2);
        mass->SetName("Mass");
        mass->SetValue(2.5);
        (new TarvelNotification(p1))->SetNotification(16, "Locked", "checked out");
        duration->SetValue(2);
        execution->SetStatus(2);
        Close();

        // 2: a move, a rename, a deletion.
        others->Append(p2);
        p1->SetName("P1-renamed");
        mass->Delete();
        Close();

        // 3: more objects, one deleted again at once, a status.
        Object("P3", "00A3", others);
        Object("Brief", "00A4", objects)->Delete();
        execution->SetStatus(4);
        Close();
    }

    void TearDown() override
    {
        if (live)
        {
            live->CloseTransaction(1);
            live->Delete();
        }
    }

    std::string Partial(int number) const { return journal + "/run_" + std::to_string(number) + ".xml"; }

    ToolFolder work;
    std::string journal;
    QelUnicodeString styleSheet;
    TarvelNode* live = nullptr;
    std::vector<std::string> after;
};

TEST_F(ToolReplay, TheWholeJournalGivesTheLiveModelBack)
{
    ASSERT_EQ(after.size(), 4u);
    ASSERT_TRUE(std::filesystem::exists(Partial(3)));
    // Files of other journals and names that are no journal file are left alone.
    ASSERT_TRUE(WriteWhole(journal + "/other_1.xml", "<Transaction/>"));
    ASSERT_TRUE(WriteWhole(journal + "/run_notes.xml", "not XML"));
    ASSERT_TRUE(WriteWhole(journal + "/run_4.xml.bak", "not XML"));
    ASSERT_TRUE(WriteWhole(journal + "/run_00.xml", "not XML"));
    ASSERT_TRUE(WriteWhole(journal + "/run_-1.xml", "not XML"));

    const std::string out = work.File("replayed.xml");
    ToolResult result = RunTool({"replay", journal, "run", "-o", out});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_EQ(result.out, "replayed run_0.xml and 3 partial files into " + out + "\n");
    EXPECT_EQ(ReadWhole(out), after[3]);

    const std::string json = work.File("replayed.json");
    result = RunTool({"replay", journal, "run", "-o", json});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWhole(json), LiveText(2));
}

TEST_F(ToolReplay, ABrokenJournalIsNamedAndWhatCameBeforeIsSaved)
{
    struct Row
    {
        const char* what;
        int broken;       // the partial file made missing or unreadable
        bool truncate;    // unreadable (cut short) rather than missing
        size_t replayed;  // the closings that can be replayed
        std::string cause;
    } rows[] = {
        {"a gap after the first partial file", 2, false, 1, "missing"},
        {"the last partial file cut short", 3, true, 2, "line "},
        {"the first partial file cut short", 1, true, 0, "line "},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string saved = work.File("saved.xml");
        std::filesystem::copy_file(Partial(row.broken), saved, std::filesystem::copy_options::overwrite_existing);
        if (row.truncate)
        {
            const std::string text = ReadWhole(saved);
            ASSERT_TRUE(WriteWhole(Partial(row.broken), text.substr(0, text.size() - 20)));
        }
        else
            std::filesystem::remove(Partial(row.broken));

        const std::string out = work.File("replayed.xml");
        ToolResult result = RunTool({"replay", journal, "run", "-o", out});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("tarvel-report: " + Partial(row.broken) + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(row.cause), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("stopped"), std::string::npos) << result.err;
        EXPECT_NE(result.out.find("and " + std::to_string(row.replayed) + " partial file"), std::string::npos)
            << result.out;
        EXPECT_EQ(ReadWhole(out), after[row.replayed]);

        std::filesystem::copy_file(saved, Partial(row.broken), std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(ToolReplay, AJournalWithoutItsSnapshotIsAnError)
{
    std::filesystem::remove(journal + "/run_0.xml");
    const std::string out = work.File("replayed.xml");
    ToolResult result = RunTool({"replay", journal, "run", "-o", out});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tarvel-report: " + journal + "/run_0.xml: no snapshot: the journal cannot be replayed\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}
} // namespace

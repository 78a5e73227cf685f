// Save, load into a fresh model root, save again: the two reports are the
// same bytes, over many generated trees (every node class, value kinds,
// links of every kind, multi-valued metrics, private subtrees written as
// blocks, hidden, inactive and private flags) and over the fixed examples.

#include "test_load_generator.h"
#include "test_load_support.h"

using namespace loadtest;

namespace
{
// Masks whose output holds every node a reference can name: attributes,
// classes, OIDs, data sources and private nodes, blocks or in clear.
const int cMasks[] = {127, 127 | 0x100, 2 | 4 | 8 | 16 | 64, 1 | 2 | 4 | 16 | 64 | 0x100};

class LoadRoundTrip : public ::testing::Test
{
protected:
    // The options are set on the class, not on a tree, so a choice made by an earlier test in the
    // same process could still shape the saved text.
    void SetUp() override { TarvelBasicNode::SetOptions(0); }
    Folder folder;
};

TEST_F(LoadRoundTrip, GeneratedTreesSaveToTheSameBytesAfterALoad)
{
    // 60 seeds under 4 masks give up to 240 round trips. One tree serves the four masks of its
    // seed, and each load goes into a root of its own.
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        TarvelNode* tree = loadtest::TreeGenerator(seed).Build();
        for (int mask : cMasks)
        {
            const std::string first = SaveText(folder, tree, mask, "first.xml");
            ASSERT_FALSE(first.empty()) << "seed " << seed << " mask " << mask;
            TarvelNode* loaded = FreshRoot();
            ASSERT_EQ(0, loaded->LoadFromFile(QelUnicodeString(folder.File("first.xml").c_str()), 1))
                << "seed " << seed << " mask " << mask;
            // A count of 1 leaves the root alone at the top level, so no node made during the load
            // stays outside the tree.
            EXPECT_EQ(1, TopLevelCount(loaded)) << "seed " << seed << " mask " << mask;
            const std::string second = SaveText(folder, loaded, mask, "second.xml");
            EXPECT_EQ(first, second) << "seed " << seed << " mask " << mask;
            loaded->Delete();
            // One mismatch ends this seed, so a broken tree is not reported again for its other
            // masks. The loaded root is already deleted here, and the tree is deleted after the
            // loop.
            if (first != second)
                break;
        }
        tree->Delete();
    }
}

// The example tree of the report documentation, built through the API.
TarvelNode* ExampleTree(int multiValued)
{
    TarvelNode* root = FreshRoot();
    // The order of creation fixes the ids that the expected text spells out: root 1, execution 2,
    // set 3, source 4, class 5, part 6, weight 7, notification 8, metric 9. Moving a constructor
    // call changes the text.
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Import");
    execution->SetStatus(1);
    TarvelSet* set = new TarvelSet(execution);
    set->SetName("ObjectSet");
    TarvelDataSource* source = new TarvelDataSource(execution);
    source->SetName("DefaultDataSource");
    source->SetRepositoryType("Rendal");
    TarvelClassObject* cls = new TarvelClassObject(source);
    cls->SetName("Part");
    cls->SetObjectType(TarvelNode::Reference);
    // The part is created after its class but sits in the set, which is written before the data
    // source. Its class="5" therefore comes before the element with id 5, and the loader has to
    // resolve a reference to a node it has not read yet.
    TarvelObject* part = new TarvelObject(set);
    part->SetName("Part");
    part->SetOid(QelString("00AB"), 1);
    part->SetObjectClass(cls, 0);
    part->SetProperty(TarvelBaseObject::PublishProperty, 1);
    part->SetObjectType(TarvelNode::Reference);
    TarvelAttribute* weight = new TarvelAttribute(part);
    weight->SetName("Weight");
    weight->SetValue(2.5);
    TarvelNotification* note = new TarvelNotification(part);
    note->SetNotification(8, "W001", "Weight rounded");
    TarvelMetric* duration = new TarvelMetric(execution);
    duration->SetName("Duration");
    duration->SetValue(12);
    // Position -1 appends, so the metric holds 12 and 15. That changes the written form: a single
    // value is an attribute of the element, several become nested value elements.
    if (multiValued)
        duration->SetValue(-1, 15);
    return root;
}

TEST_F(LoadRoundTrip, FixedExamplesLoadBackToTheirOwnText)
{
    for (int multiValued = 0; multiValued <= 1; ++multiValued)
    {
        TarvelNode* tree = ExampleTree(multiValued);
        const std::string path = folder.File("example.xml");
        ASSERT_EQ(0, tree->SaveStreamAsFile(QelUnicodeString(path.c_str()), 30, QelUnicodeString("TarvelReport.xsl"), 1));
        const std::string written = ReadFile(path);
        tree->Delete();

        // The example's lines, with the library's own notice line.
        const std::string notice = written.substr(written.find('\n') + 1, written.find("-->\n") + 4 - written.find('\n') - 1);
        // The notice is cut out of the written text, so its wording is not tested. It runs from
        // the character after the first newline through the first "-->" and its newline: with the
        // newline at 38 and "-->" at 100, that is 65 characters from 39.
        std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + notice +
                               "<?xml-stylesheet type=\"text/xsl\" href=\"TarvelReport.xsl\"?>\n"
                               "<Node Id=\"1\" Name=\"Root\">\n"
                               "<Execution Id=\"2\" Name=\"Import\" version=\"0.1\" status=\"Succeeded\">\n"
                               "<Set Id=\"3\" Name=\"ObjectSet\">\n"
                               "<Object Id=\"6\" Name=\"Part\" Oid=\"00AB\" class=\"5\" prop=\"Publish \" type=\"Reference\">\n"
                               "<Attribute Id=\"7\" Name=\"Weight\" type=\"float\" isSet=\"T\" value=\"2.5\"/>\n"
                               "<Notification Id=\"8\" Name=\"W001\" Sev=\"Warning\" msg=\"Weight rounded\"/>\n"
                               "</Object>\n"
                               "</Set>\n"
                               "<DataSource Id=\"4\" Name=\"DefaultDataSource\" type=\"Rendal\">\n"
                               "<ClassObject Id=\"5\" Name=\"Part\" type=\"Reference\"/>\n"
                               "</DataSource>\n";
        expected += multiValued ? "<Metric Id=\"9\" Name=\"Duration\" type=\"integer\" isSet=\"T\">\n"
                                  "<value value=\"12\"/>\n<value value=\"15\"/>\n</Metric>\n"
                                : "<Metric Id=\"9\" Name=\"Duration\" type=\"integer\" isSet=\"T\" value=\"12\"/>\n";
        expected += "</Execution>\n</Node>\n";
        // This has to hold before the loading half means anything, because the text loaded below
        // is the expected one, not the written one.
        ASSERT_EQ(expected, written) << "the writer's example";

        TarvelNode* loaded = FreshRoot();
        ASSERT_EQ(0, LoadText(folder, loaded, expected));
        const std::string again = folder.File("again.xml");
        ASSERT_EQ(0, loaded->SaveStreamAsFile(QelUnicodeString(again.c_str()), 30, QelUnicodeString("TarvelReport.xsl"), 1));
        EXPECT_EQ(expected, ReadFile(again)) << "multi-valued " << multiValued;
        // The class and the object are both named Part. The cast is right only if Find returns the
        // object, which stands earlier in the tree.
        TarvelObject* part = static_cast<TarvelObject*>(Find(loaded, "Part"));
        ASSERT_NE(nullptr, part);
        EXPECT_EQ(5, IdOf(part->GetObjectClass()));
        loaded->Delete();
    }
}

TEST_F(LoadRoundTrip, JournalListingReplaysOntoTheSnapshot)
{
    // The snapshot and the partial file of one opening, loaded in order
    // onto a fresh root, give the live model's report.
    TarvelNode* live = ExampleTree(0);
    TarvelTransaction* transaction = live->GetCurrentTransaction();
    // Taken before the transaction opens, so the snapshot holds the state from which the
    // journalled changes start.
    const std::string snapshot = SaveText(folder, live, 127, "snapshot.xml");
    transaction->OpenTransaction();
    TarvelMetric* duration = static_cast<TarvelMetric*>(Find(live, "Duration"));
    duration->SetValue(15);
    Find(live, "W001")->SetHideStatus(1);
    TarvelObject* added = new TarvelObject(Find(live, "ObjectSet"));
    added->SetName("Added");
    // The class is reached as the first child of its data source, since its name would also match
    // the object Part.
    added->SetObjectClass(static_cast<TarvelClassObject*>(Find(live, "DefaultDataSource")->ScanChildren(nullptr)), 0);
    Find(live, "Weight")->Delete();
    const std::string partial = folder.File("partial.xml");
    // By now the journal covers a changed value, a hidden node, a new node with a class reference
    // and a deletion. It is written while the transaction is still open.
    ASSERT_EQ(0, TarvelBasicNode::SaveTransactionInFile(QelUnicodeString(partial.c_str()), transaction));
    transaction->CloseTransaction(0);

    TarvelNode* replayed = FreshRoot();
    ASSERT_EQ(0, LoadText(folder, replayed, snapshot, 1));
    // The journal goes second because its entries refer to nodes that the snapshot brings in. Both
    // loads work on the same root, so this one has to merge into the tree.
    ASSERT_EQ(0, replayed->LoadFromFile(QelUnicodeString(partial.c_str()), 1));
    EXPECT_EQ(SaveText(folder, live, 127, "live.xml"), SaveText(folder, replayed, 127, "replayed.xml"));
    EXPECT_EQ(1, TopLevelCount(replayed));
    replayed->Delete();
    live->Delete();
}
}

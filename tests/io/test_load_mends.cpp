// The loader's answers where a literal reading of its design would lose data
// or touch freed nodes: ids shared with encoded blocks, ids equal to the
// creation id, deletions of open elements, nodes found by id taking the
// element's whole state, empty value positions, placeholders inside the tree.

#include "test_load_support.h"

#include <zlib.h>

using namespace loadtest;

namespace
{
class LoadMends : public ::testing::Test
{
protected:
    void SetUp() override { root = FreshRoot(); }
    void TearDown() override { root->Delete(); }
    int Load(const std::string& body) { return LoadText(folder, root, Doc(body)); }

    Folder folder;
    TarvelNode* root = nullptr;
};

TEST_F(LoadMends, ReferencesAcrossAnEncodedBlockStayResolved)
{
    // A class read before the block, an object of the block using it, and
    // references after the block to the class and to a node of the block.
    const std::string block = EncodeBlock("<Object Id=\"21\" Name=\"Private\" Private=\"T\" class=\"20\"/>");
    ASSERT_EQ(0, Load("<Node><ClassObject Id=\"20\" Name=\"C\" type=\"Reference\"/>"
                      "<Set Name=\"S\"><Data encoding=\"1\" value=\"" + block + "\"/>"
                      "<Object Id=\"22\" Name=\"After\" class=\"20\" from=\"21\"/>"
                      "<Object Id=\"23\" Name=\"Later\" class=\"24\"/></Set>"
                      "<ClassObject Id=\"24\" Name=\"D\" type=\"Reference\"/></Node>"));
    TarvelNode* cls = Find(root, "C");
    TarvelObject* inBlock = static_cast<TarvelObject*>(Find(root, "Private"));
    TarvelObject* after = static_cast<TarvelObject*>(Find(root, "After"));
    TarvelObject* later = static_cast<TarvelObject*>(Find(root, "Later"));
    ASSERT_TRUE(cls && inBlock && after && later);
    EXPECT_TRUE(inBlock->IsPrivate());
    EXPECT_EQ(Find(root, "S"), inBlock->GetFather());
    EXPECT_EQ(cls, inBlock->GetObjectClass());
    EXPECT_EQ(cls, after->GetObjectClass());
    EXPECT_EQ(inBlock, after->GetFromObject());
    EXPECT_EQ(Find(root, "D"), later->GetObjectClass());
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadMends, NodeWhoseIdIsItsCreationIdHoldsIt)
{
    // The fresh root holds id 1, so the first node created takes id 2 on
    // creation, which is also the id it reads.
    ASSERT_EQ(1, IdOf(root));
    ASSERT_EQ(0, Load("<Node Id=\"1\" Name=\"Root\"><Object Id=\"2\" Name=\"A\"/><Object Id=\"9\" Name=\"B\" from=\"2\"/></Node>"));
    TarvelObject* a = static_cast<TarvelObject*>(Find(root, "A"));
    TarvelObject* b = static_cast<TarvelObject*>(Find(root, "B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(2, IdOf(a));
    EXPECT_EQ(a, b->GetFromObject());
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadMends, DeletionOfAnOpenElementsNodeIsRefused)
{
    TarvelSet* set = new TarvelSet(root);
    set->SetName("S");
    const std::string setId = std::to_string(IdOf(set));
    ASSERT_EQ(0, Load("<Node Id=\"1\" Name=\"Root\"><Set Id=\"" + setId + "\" Name=\"S\"><Set Id=\"-" + setId + "\"/>"
                      "<Node Id=\"-1\"/><Object Name=\"Inside\"/></Set></Node>"));
    EXPECT_EQ("Node:Root(Set:S(Object:Inside))", Picture(root));
    // The root element stands for the target, which its own id cannot delete.
    ASSERT_EQ(0, Load("<Node Id=\"-1\"><Object Name=\"Skipped\"/></Node>"));
    EXPECT_EQ("Node:Root(Set:S(Object:Inside))", Picture(root));
}

TEST_F(LoadMends, DeletionAtEveryStackBoundaryStaysInsideTheStack)
{
    for (int levels = 97; levels <= 102; ++levels)
    {
        TarvelObject* doomed = new TarvelObject(root);
        doomed->SetName("Doomed");
        std::string body = "<Node>";
        for (int i = 2; i < levels; ++i)
            body += "<Node>";
        body += "<Object Id=\"-" + std::to_string(IdOf(doomed)) + "\"/>";
        for (int i = 2; i < levels; ++i)
            body += "</Node>";
        body += "</Node>";
        ASSERT_EQ(0, Load(body)) << levels;
        EXPECT_EQ(nullptr, Find(root, "Doomed")) << levels;
        root->RemoveAllChildren();
    }
}

TEST_F(LoadMends, NodesMovedUnderIdsDefinedLaterStayInTheTree)
{
    ASSERT_EQ(0, Load("<Node Id=\"1\" Name=\"Root\"><Object Id=\"10\" Name=\"O\" Create=\"20\"/><Object Id=\"11\" Name=\"P\" "
                      "ChangeSet=\"20\"/><Set Id=\"20\" Name=\"S\"/></Node>"));
    EXPECT_EQ("Node:Root(Set:S(Object:O,Object:P))", Picture(root));
    EXPECT_EQ(10, IdOf(Find(root, "O")));
    EXPECT_EQ(11, IdOf(Find(root, "P")));
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadMends, PlaceholderAboveTheNodeThatReplacesItSparesIt)
{
    // O is put under 50, and 50 turns out to be O's own child: the cycle
    // cannot be kept, but nothing read is lost or freed while in use.
    ASSERT_EQ(0, Load("<Node Id=\"1\" Name=\"Root\"><Object Id=\"10\" Name=\"O\" Create=\"50\"><Object Id=\"50\" Name=\"Inner\">"
                      "<Object Name=\"Deep\"/></Object></Object></Node>"));
    EXPECT_EQ("Node:Root(Object:O(Object:Inner(Object:Deep)))", Picture(root));
    EXPECT_EQ(1, TopLevelCount(root));
}

// A journal entry (an element with an event attribute) found by id gives the
// node its whole state; any other element (a report saved with a narrower
// mask) only what it carries, the rest stays. Values are replaced in both.
TEST_F(LoadMends, NodeFoundByIdTakesTheElementsWholeStateOnlyFromAJournalEntry)
{
    for (const bool entry : {true, false})
    {
        SCOPED_TRACE(entry ? "journal entry" : "report element");
        TarvelNode* top = new TarvelNode(2, root);
        TarvelDataSource* source = new TarvelDataSource(top);
        TarvelClassObject* cls = new TarvelClassObject(source);
        cls->SetName("C");
        TarvelObject* other = new TarvelObject(top);
        other->SetName("Other");
        TarvelObject* object = new TarvelObject(top);
        object->SetName("O");
        object->SetOid(QelString("00AB"), 1);
        object->SetObjectClass(cls, 0);
        object->SetFromObject(other);
        object->SetHideStatus(1);
        object->SetOperation("Create");
        object->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(0x4), 1);
        TarvelMetric* metric = new TarvelMetric(top);
        metric->SetName("M");
        metric->SetValue(12);
        TarvelMetric* multi = new TarvelMetric(top);
        multi->SetName("Multi");
        multi->SetValue(-1, 1);
        multi->SetValue(-1, 2);
        multi->SetValue(-1, 3);

        const std::string event = entry ? " Modify=\"1\"" : "";
        ASSERT_EQ(0, Load("<Node Id=\"1\" Name=\"Root\"><Object Id=\"" + std::to_string(IdOf(object)) +
                          "\" Name=\"O\"" + event + "/><Metric Id=\"" + std::to_string(IdOf(metric)) +
                          "\" Name=\"M\" type=\"integer\" isSet=\"T\" value=\"15\"" + event + "/><Metric Id=\"" +
                          std::to_string(IdOf(multi)) + "\" Name=\"Multi\" type=\"integer\" isSet=\"T\"" + event +
                          "><value value=\"8\"/><value value=\"9\"/></Metric></Node>"));
        EXPECT_EQ(entry ? nullptr : cls, object->GetObjectClass());
        EXPECT_EQ(entry ? nullptr : other, object->GetFromObject());
        EXPECT_EQ(!entry, object->IsHidden() != 0);
        EXPECT_EQ(QelUnicodeString(entry ? "" : "Create"), object->GetOperation());
        EXPECT_EQ(entry ? 0 : 1, object->IsAllPropertiesSet(0x4));
        EXPECT_EQ(std::string(entry ? "" : "00AB"), std::string(object->GetOid().CastToCharPtr()));
        ASSERT_EQ(1, metric->GetNumberOfValues());
        int value = 0;
        metric->GetValue(value);
        EXPECT_EQ(15, value);
        ASSERT_EQ(2, multi->GetNumberOfValues());
        multi->GetValue(1, value);
        EXPECT_EQ(8, value);
        multi->GetValue(2, value);
        EXPECT_EQ(9, value);
        top->Delete();
    }
}

TEST_F(LoadMends, NewNodeTakesOnlyTheElementsAttributes)
{
    ASSERT_EQ(0, Load("<Node><Metric Name=\"M\" type=\"integer\" isSet=\"T\" value=\"4\"/></Node>"));
    TarvelBasicMetric* metric = static_cast<TarvelBasicMetric*>(Find(root, "M"));
    ASSERT_NE(nullptr, metric);
    EXPECT_EQ(1, metric->GetNumberOfValues());
}

TEST_F(LoadMends, ValueElementWithoutValueAddsAnEmptyPosition)
{
    ASSERT_EQ(0, Load("<Node><Metric Name=\"M\" type=\"string\" isSet=\"T\"><value value=\"a\"/><value/>"
                      "<value value=\"c\"/></Metric></Node>"));
    TarvelBasicMetric* metric = static_cast<TarvelBasicMetric*>(Find(root, "M"));
    ASSERT_NE(nullptr, metric);
    ASSERT_EQ(3, metric->GetNumberOfValues());
    QelUnicodeString text;
    metric->GetValue(2, text);
    EXPECT_EQ(QelUnicodeString(""), text);
    metric->GetValue(3, text);
    EXPECT_EQ(QelUnicodeString("c"), text);
}

TEST_F(LoadMends, TargetIsNeverMovedByItsOwnLoad)
{
    ASSERT_EQ(0, Load("<Node Id=\"1\" Name=\"Root\" Create=\"70\"><Object Name=\"O\" ChangeSet=\"1\"/><Set Id=\"70\" Name=\"S\"/>"
                      "</Node>"));
    EXPECT_EQ(nullptr, root->GetFather());
    EXPECT_EQ("Node:Root(Object:O,Set:S)", Picture(root));
    EXPECT_EQ(1, TopLevelCount(root));
}
}

// What each element of a report makes when it is loaded: nodes by element
// name, the root element standing for the target, updates and deletions by
// id, references resolved across the document.

#include "test_load_support.h"

using namespace loadtest;

namespace
{
// Gives each test its own folder and a fresh root, which TearDown deletes together with what was
// loaded under it. Load wraps the body with Doc and returns the loader's answer, 0 for a report
// that was taken.
class LoadElements : public ::testing::Test
{
protected:
    void SetUp() override { root = FreshRoot(); }
    void TearDown() override { root->Delete(); }
    int Load(const std::string& body) { return LoadText(folder, root, Doc(body)); }

    Folder folder;
    TarvelNode* root = nullptr;
};

TEST_F(LoadElements, EveryElementNameMakesItsClass)
{
    // The order of the rows matters: the document lists its elements in this order, and the
    // children are checked in the same order afterwards.
    struct Row
    {
        const char* element;
        int type;
    } rows[] = {
        {"Object", TarvelBasicNode::ObjectCode},          {"Mapping", TarvelBasicNode::MappingCode},
        {"Attribute", TarvelBasicNode::AttributeCode},    {"ClassAttr", TarvelBasicNode::ClassAttributeCode},
        {"ClassObject", TarvelBasicNode::ClassObjectCode}, {"Notification", TarvelBasicNode::NotificationCode},
        {"Metric", 12290},                                {"Engine", TarvelBasicNode::EngineCode},
        {"DataSource", TarvelBasicNode::DataSourceCode},  {"Option", TarvelBasicNode::OptionCode},
        {"Execution", TarvelBasicNode::ExecutionCode},    {"Set", 6},
        {"Node", 2},                                      {"OptionSet", TarvelBasicNode::OptionSetCode},
        {"Enum", TarvelBasicNode::EnumCode},              {"BaseObject", 258},
        {"Basic", 4098},
    };
    // The outer Node has no Id, so it stands for root and the seventeen elements become its direct
    // children.
    std::string body = "<Node>";
    for (const Row& row : rows)
        body += std::string("<") + row.element + " Name=\"" + row.element + "\"/>";
    body += "</Node>";
    ASSERT_EQ(0, Load(body));
    // ScanChildren gives the first child for nullptr and the next sibling for a child passed in.
    // The qualified name calls the base version directly, whatever TarvelNode itself declares.
    TarvelBasicNode* child = root->TarvelBasicNode::ScanChildren(nullptr);
    for (const Row& row : rows)
    {
        ASSERT_NE(nullptr, child) << row.element;
        EXPECT_EQ(row.type, child->GetType()) << row.element;
        EXPECT_EQ(QelUnicodeString(row.element), child->GetName()) << row.element;
        child = root->TarvelBasicNode::ScanChildren(child);
    }
    EXPECT_EQ(nullptr, child);
}

TEST_F(LoadElements, RootElementWithoutIdStandsForTheTarget)
{
    ASSERT_EQ(0, Load("<Node Name=\"Loaded\" Hidden=\"T\"><Set Name=\"S\"><Object Name=\"O\"/></Set></Node>"));
    // Picture writes class, name and bracketed children, so one comparison covers the new name of
    // the root and the nesting of S and O.
    EXPECT_EQ("Node:Loaded(Set:S(Object:O))", Picture(root));
    EXPECT_TRUE(root->IsHidden());
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadElements, ElementWithKnownIdUpdatesThatNode)
{
    TarvelObject* object = new TarvelObject(root);
    object->SetName("Before");
    // The id of a living node in the document makes the element an update; a newly made node would
    // show up in the picture as a second Object.
    const int id = IdOf(object);
    ASSERT_EQ(0, Load("<Node><Object Id=\"" + std::to_string(id) + "\" Name=\"After\" oper=\"Create\"/></Node>"));
    EXPECT_EQ("Node:Root(Object:After)", Picture(root));
    EXPECT_EQ(QelUnicodeString("Create"), object->GetOperation());
}

TEST_F(LoadElements, NegativeIdDeletesAndItsClosingTagBalances)
{
    TarvelSet* set = new TarvelSet(root);
    set->SetName("S");
    TarvelObject* doomed = new TarvelObject(set);
    doomed->SetName("Doomed");
    // The id is taken before the load, since doomed points to a deleted node afterwards.
    const std::string id = std::to_string(IdOf(doomed));
    ASSERT_EQ(0, Load("<Node><Set Id=\"" + std::to_string(IdOf(set)) + "\" Name=\"S\"><Object Id=\"-" + id +
                      "\" Name=\"Ignored\"><Object Name=\"Skipped\"/></Object><Object Name=\"After\"/></Set>"
                      "<Object Name=\"Last\"/></Node>"));
    // After must land in S and Last in the root. If the closing tag of the deleted element also
    // closed a level of the tree, After would move up beside Last. Skipped lies inside the
    // deletion and makes no node.
    EXPECT_EQ("Node:Root(Set:S(Object:After),Object:Last)", Picture(root));
}

TEST_F(LoadElements, ValueElementsGiveTheMetricItsValuesInOrder)
{
    ASSERT_EQ(0, Load("<Node><Metric Name=\"M\" type=\"integer\" isSet=\"T\"><value value=\"12\"/><value value=\"15\"/>"
                      "<value value=\"7\"/></Metric></Node>"));
    TarvelBasicMetric* metric = static_cast<TarvelBasicMetric*>(Find(root, "M"));
    ASSERT_NE(nullptr, metric);
    ASSERT_EQ(3, metric->GetNumberOfValues());
    int values[3] = {0, 0, 0};
    // Positions count from 1, so element i of the array takes position i + 1.
    for (int i = 0; i < 3; ++i)
        metric->GetValue(i + 1, values[i]);
    EXPECT_EQ(12, values[0]);
    EXPECT_EQ(15, values[1]);
    EXPECT_EQ(7, values[2]);
}

TEST_F(LoadElements, DeepDocumentGrowsTheStack)
{
    // 150 levels: the stack of 100 entries doubles on the way.
    std::string body;
    for (int i = 0; i < 150; ++i)
        body += "<Node Name=\"n" + std::to_string(i) + "\">";
    for (int i = 0; i < 150; ++i)
        body += "</Node>";
    ASSERT_EQ(0, Load(body));
    // The outermost element n0 stands for the root at level 0, so 150 nested elements reach down
    // to level 149.
    EXPECT_EQ(149, DeepestLevel(root));
    EXPECT_EQ(QelUnicodeString("n0"), root->GetName());
}

TEST_F(LoadElements, ClassReadLaterInTheDocumentIsLinked)
{
    // Id 50 belongs to no node yet when O is read, so the link has to wait until the ClassObject
    // arrives inside the data source.
    ASSERT_EQ(0, Load("<Node><Set Name=\"S\"><Object Id=\"40\" Name=\"O\" class=\"50\"/></Set>"
                      "<DataSource Name=\"D\" type=\"Rendal\"><ClassObject Id=\"50\" Name=\"C\" type=\"Reference\"/>"
                      "</DataSource></Node>"));
    TarvelObject* object = static_cast<TarvelObject*>(Find(root, "O"));
    TarvelNode* objectClass = Find(root, "C");
    ASSERT_NE(nullptr, object);
    ASSERT_NE(nullptr, objectClass);
    EXPECT_EQ(objectClass, object->GetObjectClass());
    EXPECT_EQ(50, IdOf(objectClass));
    EXPECT_EQ(1, TopLevelCount(root)) << "a placeholder outlived the load";
}

TEST_F(LoadElements, NodeValueNamingALaterNodeEndsOnTheRealNode)
{
    // For a metric of type Node the value is an id, here 60, of an object that follows the metric.
    ASSERT_EQ(0, Load("<Node><Metric Name=\"M\" type=\"Node\" isSet=\"T\" value=\"60\"/><Object Id=\"60\" Name=\"O\"/>"
                      "</Node>"));
    TarvelBasicMetric* metric = static_cast<TarvelBasicMetric*>(Find(root, "M"));
    ASSERT_NE(nullptr, metric);
    TarvelNode* target = nullptr;
    metric->GetValue(target);
    EXPECT_EQ(Find(root, "O"), target);
    EXPECT_EQ(1, TopLevelCount(root));
}

TEST_F(LoadElements, SuspendedRecordingRecordsNothingAndResumes)
{
    TarvelTransaction* transaction = root->GetCurrentTransaction();
    ASSERT_EQ(0, transaction->OpenTransaction());
    // The last argument 1 suspends event recording for the length of the load.
    ASSERT_EQ(0, LoadText(folder, root, Doc("<Node><Object Name=\"O\"/></Node>"), 1));
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    // GetNextEvent answers 1 when it has no event to give, so the open transaction stayed empty
    // although O was created.
    EXPECT_EQ(1, transaction->GetNextEvent(it, order, events, node)) << "the load was recorded";
    EXPECT_EQ(TarvelTransaction::OpenState, transaction->GetTransactionState());

    // A recording the caller stopped stays stopped.
    ASSERT_EQ(0, transaction->StopEventRecording());
    ASSERT_EQ(0, LoadText(folder, root, Doc("<Node><Object Name=\"P\"/></Node>"), 1));
    EXPECT_EQ(TarvelTransaction::StoppedState, transaction->GetTransactionState());
    transaction->ActivateEventRecording();
    transaction->CloseTransaction(0);
}

TEST_F(LoadElements, TargetThatIsNotANamedNodeReadsNothing)
{
    TarvelTransaction* transaction = root->GetCurrentTransaction();
    std::string path = folder.Write("t.xml", Doc("<Node><Object Name=\"O\"/></Node>"));
    // The file is well formed and exists, so the answer 1 comes from the kind of the target alone.
    EXPECT_EQ(1, transaction->LoadFromFile(QelUnicodeString(path.c_str()), 0));
    EXPECT_EQ("Node:Root", Picture(root));
}

TEST_F(LoadElements, MissingFileAnswersOne)
{
    EXPECT_EQ(1, root->LoadFromFile(QelUnicodeString(folder.File("absent.xml").c_str()), 0));
    EXPECT_EQ("Node:Root", Picture(root));
}
}

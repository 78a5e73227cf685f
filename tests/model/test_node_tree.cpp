// The node tree base: links, walks, types, working area and statuses.

#include "TarvelTreeCheck.h"

#include <TarvelModel/QelResult.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Events of the open transaction t as "name:events" in record order.
std::string Events(TarvelTransaction* t)
{
    // Walks the recorded events by handing the same iterator and order back to GetNextEvent until
    // it returns something other than 0. The result is empty when nothing was recorded, so a test
    // can compare with "" to prove silence.
    std::string out;
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    while (t->GetNextEvent(it, order, events, node) == 0)
    {
        // The space goes before each entry but the first, so the expected strings carry no
        // trailing blank.
        if (!out.empty())
            out += ' ';
        // An event that comes back with a null node is written as "-". The number is a sum of
        // event bits, so one entry can stand for several changes, as in "-:12" for 8 + 4.
        out += (node ? node->GetName().CastToCharPtr() : "-") + std::string(":") + std::to_string(events);
    }
    return out;
}

// A root "R" with children A, B, C under a fresh transaction.
class TreeFixture : public ::testing::Test
{
protected:
    // The creation order fixes the child order "A B C" that the tests start from. No transaction
    // is opened here, so a test that looks at events opens one itself once the tree stands.
    void SetUp() override
    {
        t = new TarvelTransaction();
        r = Named("R", t);
        a = Named("A", r);
        b = Named("B", r);
        c = Named("C", r);
    }
    // Deleting the transaction frees the nodes still below it. A test that cuts nodes out and
    // leaves them out must delete them itself.
    void TearDown() override { t->Delete(); }

public:
    // Public because the table in InsertBeforeCases forms pointers such as &TreeFixture::c. The
    // language refuses that for a protected member named through the base class, even inside a
    // derived test.
    TarvelTransaction* t = nullptr;
    TarvelNode* r = nullptr;
    TarvelNode* a = nullptr;
    TarvelNode* b = nullptr;
    TarvelNode* c = nullptr;
};
} // namespace

TEST(NodeType, CodesAndNames)
{
    struct Row
    {
        int code;
        const char* name;
    };
    // The codes are sums of bits. BaseObject is 258, and Object adds 1024 to give 1282; Set is 6,
    // and Engine adds 8 to give 14. A sum without a name of its own, such as 4098, gives "?", and
    // so do 0 and -1.
    const Row rows[] = {
        {0, "?"},           {1, "Transaction"},  {2, "?"},           {3, "?"},
        {6, "Set"},         {14, "Engine"},      {22, "Execution"},  {38, "OptionSet"},
        {66, "Notification"}, {130, "DataSource"}, {258, "BaseObject"}, {770, "Mapping"},
        {1282, "Object"},   {2050, "ClassObject"}, {4098, "?"},       {12290, "Metric"},
        {20482, "Attribute"}, {36866, "Option"},  {65538, "Enum"},     {131074, "ClassAttr"},
        {-1, "?"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(TarvelBasicNode::GetTypeName(row.code).CastToCharPtr(), row.name) << row.code;

    TarvelBasicNode basic;
    TarvelTransaction transaction;
    EXPECT_EQ(basic.GetType(), 0);
    EXPECT_EQ(transaction.GetType(), 1);
    EXPECT_STREQ(transaction.GetTypeName().CastToCharPtr(), "Transaction");
}

// The answers follow the bits of the codes: a node is of a kind when its own code holds all the
// bits of the kind's code. Kind 0 asks for no bits, so even the basic node, whose code is 0,
// matches it.
TEST(NodeType, IsOfTypeFollowsTheKinds)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* execution = new TarvelNode(22, t);
    TarvelNode* option = new TarvelNode(36866, t);
    TarvelBasicNode* basic = new TarvelBasicNode(t);
    EXPECT_EQ(execution->IsOfType(0), 1);
    EXPECT_EQ(basic->IsOfType(0), 1);
    // 22 is 16 + 6, so an execution is also a set. It lacks the 8 in 14, so it is not an engine.
    EXPECT_EQ(execution->IsOfType(6), 1);
    EXPECT_EQ(execution->IsOfType(14), 0);
    // 36866 is 32768 + 4098. The option therefore matches 4098 but not 12290, which needs 8192 as
    // well.
    EXPECT_EQ(option->IsOfType(12290), 0);
    EXPECT_EQ(option->IsOfType(4098), 1);
    EXPECT_EQ(basic->IsOfType(2), 0);
    t->Delete();
}

TEST(NodeIdentity, BaseAnswers)
{
    TarvelBasicNode node;
    // Starts at a value other than -1, so the check below proves that the call wrote to it
    // although it also returned 1.
    int id = 7;
    EXPECT_EQ(node.GetInstanceId(id), 1);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(node.GetName().IsNull());
    EXPECT_TRUE(node.GetOid().IsNull());
    EXPECT_EQ(node.SetOid(QelString("X"), 1), QEL_E_NOTIMPL);
    EXPECT_EQ(node.ResetOid(1), QEL_E_NOTIMPL);
    EXPECT_EQ(node.NotifyObjectDeletion(nullptr), 0);
    EXPECT_EQ(node.NotifyObjectReplace(nullptr, nullptr), 0);
    // This node stands alone with no father, so there is no transaction to find, and both opening
    // and closing one fail.
    EXPECT_EQ(node.GetCurrentTransaction(), nullptr);
    EXPECT_EQ(node.OpenTransaction(), QEL_E_FAIL);
    EXPECT_EQ(node.CloseTransaction(1), QEL_E_FAIL);
}

TEST_F(TreeFixture, AppendKeepsTheRingAndMovesToTheEnd)
{
    EXPECT_EQ(ChildNames(r), "A B C");
    ASSERT_TRUE(TreeIsSound(t));

    // Both calls must leave the ring as it was: a node cannot be its own child, and null is
    // ignored.
    r->Append(r); // itself
    r->Append(nullptr);
    EXPECT_EQ(ChildNames(r), "A B C");

    // Opened only now, so the record holds the move of A and not the building of the tree.
    t->OpenTransaction();
    r->Append(a); // already a child: moves to the end
    EXPECT_EQ(ChildNames(r), "B C A");
    // The move is recorded once, on the moved node; R and the siblings get no entry.
    EXPECT_EQ(Events(t), "A:8");
    ASSERT_TRUE(TreeIsSound(t));

    // C still hangs under R here, so Append has to take it out of that ring before linking it
    // below B. Otherwise it would sit in two child lists.
    b->Append(c);
    EXPECT_EQ(ChildNames(r), "B A");
    EXPECT_EQ(ChildNames(b), "C");
    EXPECT_EQ(c->GetFather(), b);
    ASSERT_TRUE(TreeIsSound(t));
}

TEST_F(TreeFixture, InsertBeforeCases)
{
    struct Row
    {
        // A pointer to member names which fixture node the row uses; it is resolved against the
        // running test in the loop below.
        TarvelNode* TreeFixture::*child;
        TarvelNode* TreeFixture::*before; // null member: no before
        const char* expected;
    };
    // Each row starts again from A B C.
    const Row rows[] = {
        {&TreeFixture::c, nullptr, "C A B"},
        {&TreeFixture::c, &TreeFixture::a, "C A B"},
        {&TreeFixture::a, &TreeFixture::c, "B A C"},
        {&TreeFixture::b, &TreeFixture::b, "A C B"}, // before itself: not a child any more after the cut
        {&TreeFixture::a, &TreeFixture::r, "B C A"}, // before not a child: last
    };
    for (const Row& row : rows)
    {
        // Asks for the first child again after every cut, because a node that has left the ring
        // cannot lead on to the next one.
        while (TarvelBasicNode* child = r->ScanChildren(nullptr))
            child->CutFromFather();
        r->Append(a);
        r->Append(b);
        r->Append(c);
        r->InsertBefore(this->*row.child, row.before ? this->*row.before : nullptr);
        EXPECT_EQ(ChildNames(r), row.expected);
        EXPECT_TRUE(TreeIsSound(t));
    }
}

TEST_F(TreeFixture, AnAncestorIsNeverLinkedBelowItsDescendant)
{
    // Builds the chain R > A > A1 > A11. Each of the four calls that follow would hang a node
    // below its own descendant and so close a loop, and each must change nothing.
    TarvelNode* a1 = Named("A1", a);
    TarvelNode* a11 = Named("A11", a1);
    a11->Append(r);
    a11->Append(a);
    a1->InsertBefore(a, nullptr);
    a11->InsertBefore(a1, nullptr);
    // GetAllFather is used for R because GetFather answers null for a node directly under the
    // transaction.
    EXPECT_EQ(r->GetAllFather(), t);
    EXPECT_EQ(a->GetFather(), r);
    EXPECT_EQ(a1->GetFather(), a);
    EXPECT_EQ(ChildNames(a11), "");
    ASSERT_TRUE(TreeIsSound(t));

    // A subtree may move below a node outside it.
    c->Append(a);
    // A takes its subtree along, so A1 and A11 now lie below C as well.
    EXPECT_EQ(ChildNames(r), "B C");
    EXPECT_EQ(ChildNames(c), "A");
    ASSERT_TRUE(TreeIsSound(t));
}

TEST_F(TreeFixture, CutFromFather)
{
    t->OpenTransaction();
    b->CutFromFather();
    EXPECT_EQ(ChildNames(r), "A C");
    // A cut node is a tree of its own: no father, itself as root, and a ring that is still well
    // formed.
    EXPECT_EQ(b->GetAllFather(), nullptr);
    EXPECT_EQ(b->GetRoot(), b);
    EXPECT_TRUE(RingIsSound(b));
    EXPECT_EQ(Events(t), ""); // cutting records nothing in the old tree
    b->CutFromFather();       // no father: nothing
    a->CutFromFather();
    c->CutFromFather();
    EXPECT_EQ(ChildNames(r), "");
    ASSERT_TRUE(TreeIsSound(t));
    // The three nodes are no longer below t, so the fixture's TearDown would not free them.
    a->Delete();
    b->Delete();
    c->Delete();
}

TEST_F(TreeFixture, FatherRootAndChildren)
{
    EXPECT_EQ(r->GetFather(), nullptr); // directly under the transaction
    EXPECT_EQ(r->GetAllFather(), t);
    EXPECT_EQ(a->GetFather(), r);
    EXPECT_EQ(a->GetRoot(), t);
    EXPECT_EQ(t->GetRoot(), t);

    // The qualified name picks the TarvelBasicNode version, whatever TarvelNode declares. Null
    // asks for the first child, a child asks for the one after it, and the last child gives null.
    EXPECT_EQ(r->TarvelBasicNode::ScanChildren(nullptr), a);
    EXPECT_EQ(r->TarvelBasicNode::ScanChildren(a), b);
    EXPECT_EQ(r->TarvelBasicNode::ScanChildren(c), nullptr);
    EXPECT_EQ(a->TarvelBasicNode::ScanChildren(b), nullptr); // b is not a child of a
    EXPECT_EQ(a->TarvelBasicNode::ScanChildren(nullptr), nullptr);
}

TEST_F(TreeFixture, ScanTreeDepthsAndBounds)
{
    TarvelNode* a1 = Named("A1", a);
    c->Delete();
    std::vector<std::pair<std::string, int>> seen;
    // An odd start value shows that the first call sets the depth and does not count on from what
    // it was given.
    int depth = -5;
    // The walk visits a node before its children. Null starts it at R, and afterwards the last
    // node and its depth go back in, so both must be handed on unchanged between calls.
    for (TarvelBasicNode* n = r->ScanTree(nullptr, depth); n; n = r->ScanTree(n, depth))
        seen.emplace_back(n->GetName().CastToCharPtr(), depth);
    std::vector<std::pair<std::string, int>> expected = {{"R", 0}, {"A", 1}, {"A1", 2}, {"B", 1}};
    EXPECT_EQ(seen, expected);
    // When the walk ends, the depth has come back to that of its start, although the last node
    // seen, B, was at 1.
    EXPECT_EQ(depth, 0);

    // A walk root without children yields itself, also with siblings.
    seen.clear();
    // A is still in the same ring as B, so the walk has to stop at its start node and not go on to
    // a sibling.
    for (TarvelBasicNode* n = b->ScanTree(nullptr, depth); n; n = b->ScanTree(n, depth))
        seen.emplace_back(n->GetName().CastToCharPtr(), depth);
    expected = {{"B", 0}};
    EXPECT_EQ(seen, expected);

    // A walk from a subtree stays in it although siblings follow.
    seen.clear();
    for (TarvelBasicNode* n = a->ScanTree(nullptr, depth); n; n = a->ScanTree(n, depth))
        seen.emplace_back(n->GetName().CastToCharPtr(), depth);
    expected = {{"A", 0}, {"A1", 1}};
    EXPECT_EQ(seen, expected);
    (void)a1;
}

TEST_F(TreeFixture, WorkingAreaViewsAndReset)
{
    // The flag and the node pointer are two uses of the working area. A holds a number, B a
    // pointer and R all bits set, so the one reset has to clear both forms across the subtree.
    a->SetFlag(0x1234);
    EXPECT_EQ(a->GetFlag(), 0x1234);
    b->SetNodeWorkingArea(c);
    EXPECT_EQ(b->GetNodeWorkingArea(), c);
    r->SetFlag(-1);
    r->ResetFlag();
    for (TarvelBasicNode* n : {static_cast<TarvelBasicNode*>(r), static_cast<TarvelBasicNode*>(a),
                               static_cast<TarvelBasicNode*>(b), static_cast<TarvelBasicNode*>(c)})
    {
        EXPECT_EQ(n->GetFlag(), 0);
        EXPECT_EQ(n->GetNodeWorkingArea(), nullptr);
    }
    // The transaction above is not touched.
    t->SetFlag(5);
    r->ResetFlag();
    EXPECT_EQ(t->GetFlag(), 5);
}

namespace
{
// Derives from TarvelNode so that a test can start _valuateFlagWithTypeInfo, which it reaches from
// inside the class.
class SummaryProbe : public TarvelNode
{
public:
    SummaryProbe(int type, TarvelBasicNode* father) : TarvelNode(type, father) {}
    void Summarise() { _valuateFlagWithTypeInfo(); }
};
} // namespace

TEST(NodeTree, SubtreeTypeSummary)
{
    // R(2) -> Set(6) -> [Object(1282) -> Notification(66)], Metric(12290); Basic(0)
    SummaryProbe* r = new SummaryProbe(2, nullptr);
    TarvelNode* set = new TarvelNode(6, r);
    TarvelNode* object = new TarvelNode(1282, set);
    TarvelNode* notification = new TarvelNode(66, object);
    TarvelNode* metric = new TarvelNode(12290, set);
    TarvelBasicNode* basic = new TarvelBasicNode(r);
    // R was built with a null father and still has a node above it. That node gets a marker value
    // so that a pass climbing too far would show.
    TarvelBasicNode* transaction = r->GetAllFather();
    transaction->SetFlag(0x7777);
    r->Summarise();
    EXPECT_EQ(notification->GetFlag(), 66);
    EXPECT_EQ(object->GetFlag(), 1282 | 66);
    EXPECT_EQ(metric->GetFlag(), 12290);
    // Each node's flag is its own code joined by OR with those of its whole subtree. For the set,
    // 0x6 | 0x502 | 0x42 | 0x3002 gives 0x3546.
    EXPECT_EQ(set->GetFlag(), 6 | 1282 | 66 | 12290);
    EXPECT_EQ(basic->GetFlag(), 0);
    EXPECT_EQ(r->GetFlag(), 2 | 6 | 1282 | 66 | 12290);
    EXPECT_EQ(transaction->GetFlag(), 0x7777); // the pass stops at its start
    r->Delete();
}

TEST_F(TreeFixture, StatusSettersReportOnlyChanges)
{
    struct Row
    {
        // Lambdas without captures convert to plain function pointers, so one loop can drive all
        // six statuses.
        void (*set)(TarvelBasicNode*, int);
        int (*get)(const TarvelBasicNode*);
        // The getters return the masked bit itself and not 1, so callers should test for nonzero.
        int bit;
    };
    const Row rows[] = {
        {[](TarvelBasicNode* n, int on) { n->SetLockStatus(on); }, [](const TarvelBasicNode* n) { return n->IsLocked(); },
         0x20000},
        {[](TarvelBasicNode* n, int on) { n->SetInactiveStatus(on); },
         [](const TarvelBasicNode* n) { return n->IsInactive(); }, 0x40000},
        {[](TarvelBasicNode* n, int on) { n->SetHideStatus(on); }, [](const TarvelBasicNode* n) { return n->IsHidden(); },
         0x80000},
        {[](TarvelBasicNode* n, int on) { n->SetDummyStatus(on); }, [](const TarvelBasicNode* n) { return n->IsDummy(); },
         0x100000},
        {[](TarvelBasicNode* n, int on) { n->SetSensitiveStatus(on); },
         [](const TarvelBasicNode* n) { return n->IsSensitive(); }, 0x200000},
        {[](TarvelBasicNode* n, int on) { n->SetPrivate(on); }, [](const TarvelBasicNode* n) { return n->IsPrivate(); },
         0x800000},
    };
    for (const Row& row : rows)
    {
        // Closes the previous row's transaction, so its events do not show up in this row's
        // record.
        t->CloseTransaction(1);
        t->OpenTransaction();
        row.set(a, 0); // already off
        EXPECT_EQ(Events(t), "");
        // Any nonzero value switches the status on; the 7 itself is not stored, as the getter
        // gives just the status bit.
        row.set(a, 7);
        EXPECT_EQ(row.get(a), row.bit);
        row.set(a, 1); // already on
        EXPECT_EQ(Events(t), "A:16");
        row.set(a, 0);
        EXPECT_EQ(row.get(a), 0);
    }
}

TEST(NodeTree, OptionWord)
{
    // The option word is static and shared by the whole process, so the old value is put back at
    // the end for the tests that follow.
    int saved = TarvelBasicNode::GetOptions();
    TarvelBasicNode::SetOptions(0x5);
    EXPECT_EQ(TarvelBasicNode::GetOptions(), 0x5);
    EXPECT_EQ(TarvelBasicNode::IsOptionActivated(1), 1);
    EXPECT_EQ(TarvelBasicNode::IsOptionActivated(2), 0);
    // The result is the option word masked with the argument: 5 & 6 is 4. It is nonzero as soon as
    // one of the asked bits is set, not only when all are.
    EXPECT_EQ(TarvelBasicNode::IsOptionActivated(6), 4);
    TarvelBasicNode::SetOptions(saved);
}

TEST(NodeTree, UnnamedNodesCopyAndAssign)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* r = Named("R", t);
    TarvelBasicNode* x = new TarvelBasicNode(r);
    x->SetHideStatus(1);
    TarvelBasicNode* copy = new TarvelBasicNode(*x);
    // Copying a node also links it: the copy lands under the same father, directly after its
    // source, and keeps the status.
    EXPECT_EQ(copy->GetAllFather(), r);
    EXPECT_NE(copy->IsHidden(), 0);
    EXPECT_EQ(r->TarvelBasicNode::ScanChildren(x), copy);

    TarvelBasicNode alone;
    TarvelNode* other = Named("O", t);
    TarvelBasicNode* y = new TarvelBasicNode(other);
    t->OpenTransaction();
    *y = *x; // moves under x's father, takes its statuses
    EXPECT_EQ(y->GetAllFather(), r);
    EXPECT_NE(y->IsHidden(), 0);
    // y is a plain TarvelBasicNode, so its event shows as "-". The 12 holds the 8 of a move plus a
    // 4, and not the 16 that the status setters record.
    EXPECT_EQ(Events(t), "-:12");
    ASSERT_TRUE(TreeIsSound(t));
    alone = *x; // a free node is moved under x's father too
    EXPECT_EQ(alone.GetAllFather(), r);
    // "alone" lives on the stack and must leave the tree before t deletes its nodes, or t would
    // try to free memory that was never allocated with new.
    alone.CutFromFather();
    t->Delete();
}

TEST_F(TreeFixture, RemoveAllChildren)
{
    // Gives A a child, so the removal has to go deeper than one level.
    Named("A1", a);
    t->OpenTransaction();
    r->RemoveAllChildren();
    EXPECT_EQ(ChildNames(r), "");
    // R is the one node left in the session.
    EXPECT_EQ(t->GetNumberOfNodesInSession(), 1);
    ASSERT_TRUE(TreeIsSound(t));
    // Leaves first: A1 goes with A's subtree before A itself.
    EXPECT_EQ(Events(t), "A1:2 A:2 B:2 C:2");
    // Comes after the events are read, because Events asks the deleted nodes for their names and
    // the open transaction keeps them until it closes.
    t->CloseTransaction(1);
}

// Tree membership (subtrees changing tree), instance ids and placeholders.

#include "TarvelTreeCheck.h"

#include <TarvelModel/QelResult.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
int gDestroyed = 0;

class CountedTransaction : public TarvelTransaction
{
public:
    ~CountedTransaction() override { ++gDestroyed; }
};



} // namespace

TEST(Membership, NodeCreatedAloneJoinsTheModelWhenAppended)
{
    gDestroyed = 0;
    CountedTransaction* model = new CountedTransaction();
    TarvelNode* root = Named("Root", model);
    TarvelNode* alone = Named("Alone", nullptr);
    Named("Below", alone);
    TarvelTransaction* own = alone->GetCurrentTransaction();
    ASSERT_NE(own, model);
    EXPECT_EQ(own->GetNumberOfNodesInSession(), 2);

    root->Append(alone); // its own transaction, left empty, goes
    EXPECT_EQ(alone->GetCurrentTransaction(), model);
    EXPECT_EQ(model->GetNumberOfNodesInSession(), 3);
    EXPECT_EQ(IdOf(alone), 2);
    EXPECT_TRUE(TreeIsSound(model));

    EXPECT_EQ(alone->Delete(), 1);
    EXPECT_EQ(gDestroyed, 0); // the model still holds its root
    EXPECT_EQ(root->GetNumberOfNodesInSession(), 1);
    model->Delete();
    EXPECT_EQ(gDestroyed, 1);
}

TEST(Membership, CutOutAndAdoptedTreeIsCountedAgain)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("Root", t);
    TarvelNode* sub = Named("Sub", root);
    TarvelNode* s1 = Named("S1", sub);
    TarvelNode* s2 = Named("S2", sub);
    new TarvelBasicNode(sub);
    t->OpenTransaction();
    s1->SetName("S1b");
    sub->CutFromFather();
    EXPECT_EQ(t->GetNumberOfNodesInSession(), 1);
    EXPECT_EQ(sub->GetNumberOfNodesInSession(), -1);
    EXPECT_EQ(s1->GetCurrentTransaction(), nullptr);
    EXPECT_TRUE(TreeIsSound(sub));
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), 1); // the records left with the nodes
    t->CloseTransaction(1);

    // Adopted as a new transaction's tree, as a journal snapshot does it.
    TarvelTransaction* adopter = new TarvelTransaction();
    adopter->Append(sub);
    EXPECT_EQ(adopter->GetNumberOfNodesInSession(), 3);
    EXPECT_EQ(IdOf(sub), 1);
    EXPECT_EQ(IdOf(s1), 2);
    EXPECT_EQ(IdOf(s2), 3);
    EXPECT_TRUE(TreeIsSound(adopter));
    EXPECT_EQ(s2->Delete(), 2); // the tree stays
    EXPECT_EQ(ChildNames(sub), "S1b ");
    EXPECT_TRUE(TreeIsSound(adopter));
    adopter->Delete();
    t->Delete();
}

TEST(Membership, MovingBetweenTreesTakesFreshIds)
{
    TarvelNode* a = Named("A", nullptr);
    Named("A1", a);
    Named("A2", a);
    TarvelNode* b = Named("B", nullptr);
    TarvelNode* moved = Named("M", b);
    TarvelNode* m1 = Named("M1", moved);
    TarvelTransaction* ta = a->GetCurrentTransaction();
    TarvelTransaction* tb = b->GetCurrentTransaction();
    ta->OpenTransaction();
    tb->OpenTransaction();
    m1->SetName("M1b");

    a->InsertBefore(moved, nullptr);
    EXPECT_EQ(ChildNames(a), "M A1 A2");
    EXPECT_EQ(IdOf(moved), 4);
    EXPECT_EQ(IdOf(m1), 5);
    EXPECT_EQ(ta->GetNumberOfNodesInSession(), 5);
    EXPECT_EQ(tb->GetNumberOfNodesInSession(), 1);
    EXPECT_TRUE(TreeIsSound(ta));
    EXPECT_TRUE(TreeIsSound(tb));

    // The old tree forgot the records; the new one recorded the move, and
    // the nodes that arrived as new to it.
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    EXPECT_EQ(tb->GetNextEvent(it, order, events, node), 1);
    it.Init();
    int movedEvents = 0, m1Events = 0, records = 0;
    while (ta->GetNextEvent(it, order, events, node) == 0)
    {
        ++records;
        if (node == moved)
            movedEvents = events;
        else if (node == m1)
            m1Events = events;
    }
    EXPECT_EQ(records, 2);
    EXPECT_EQ(movedEvents, 1 | 8);
    EXPECT_EQ(m1Events, 1);

    // Deleting moved nodes closes cleanly in both trees.
    m1->Delete();
    moved->Delete();
    ta->CloseTransaction(1);
    tb->CloseTransaction(1);
    a->Delete();
    b->Delete();
}

TEST(Membership, ATransactionMovingIntoATreeKeepsItsKeptNodes)
{
    gDestroyed = 0;
    TarvelNode* model = Named("Model", nullptr);
    CountedTransaction* inner = new CountedTransaction();
    TarvelNode* x = Named("X", inner);
    TarvelNode* y = Named("Y", inner);
    inner->OpenTransaction();
    y->Delete(); // kept by inner
    model->Append(inner);
    EXPECT_EQ(x->GetCurrentTransaction(), model->GetCurrentTransaction());
    EXPECT_EQ(model->GetNumberOfNodesInSession(), 2);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_TRUE(TreeIsSound(model->GetRoot()));

    // Cut out again, it roots its subtree once more.
    inner->CutFromFather();
    EXPECT_EQ(x->GetCurrentTransaction(), inner);
    EXPECT_EQ(inner->GetNumberOfNodesInSession(), 1);
    EXPECT_TRUE(TreeIsSound(inner));
    // Its own cut is recorded by itself, as an unnamed node; X came back to
    // it as a node new to its tree.
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    ASSERT_EQ(inner->GetNextEvent(it, order, events, node), 0);
    EXPECT_EQ(node, y);
    EXPECT_EQ(events, 2);
    ASSERT_EQ(inner->GetNextEvent(it, order, events, node), 0);
    EXPECT_EQ(node, x);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(order, 2);
    ASSERT_EQ(inner->GetNextEvent(it, order, events, node), 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(events, 8);
    EXPECT_EQ(order, 3);
    EXPECT_EQ(inner->GetNextEvent(it, order, events, node), 1);
    inner->Delete();
    EXPECT_EQ(gDestroyed, 1);
    model->Delete();
}

TEST(InstanceIds, TableBuildAndLookups)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("R", t);
    TarvelNode* a = Named("A", root);
    new TarvelBasicNode(root);
    TarvelNode* found = root;

    EXPECT_EQ(t->SearchOneNodeId(1, found, 0), QEL_E_FAIL); // no table
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(t->ReplaceOneNodeId(3, a), 1);
    EXPECT_EQ(t->RemoveFromNodeIdList(a), 1);
    EXPECT_EQ(t->FreedIdHashList(), 1);

    EXPECT_EQ(t->InitIdHashList(), 1);
    EXPECT_EQ(t->InitIdHashList(), 0);
    EXPECT_EQ(t->SearchOneNodeId(2, found, 0), 0);
    EXPECT_EQ(found, a);
    EXPECT_EQ(t->SearchOneNodeId(0, found, 1), QEL_E_FAIL);
    EXPECT_EQ(t->SearchOneNodeId(-1, found, 1), QEL_E_FAIL);
    EXPECT_EQ(t->SearchOneNodeId(INT_MAX, found, 1), QEL_E_FAIL);
    EXPECT_EQ(t->SearchOneNodeId(9, found, 0), 1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(t->RemoveFromNodeIdList(a), 0);
    EXPECT_EQ(t->RemoveFromNodeIdList(a), 1);
    EXPECT_EQ(t->SearchOneNodeId(2, found, 0), 1);

    // A deleted node leaves the table.
    EXPECT_EQ(t->SearchOneNodeId(1, found, 0), 0);
    EXPECT_EQ(t->ReplaceOneNodeId(0, a), 1);
    EXPECT_EQ(t->ReplaceOneNodeId(INT_MAX, a), 1);
    EXPECT_EQ(t->ReplaceOneNodeId(4, nullptr), 1);
    EXPECT_EQ(t->ReplaceOneNodeId(2, a), 0);
    EXPECT_EQ(t->ReplaceOneNodeId(2, a), 0); // the holder again: nothing happens
    EXPECT_EQ(a->GetAllFather(), root);
    a->Delete();
    EXPECT_EQ(t->SearchOneNodeId(2, found, 0), 1);
    EXPECT_EQ(t->FreedIdHashList(), 0);
    t->Delete();
}

TEST(InstanceIds, IdsReadFromAReportAreNeverHandedOutAgain)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("R", t);
    t->InitIdHashList();
    TarvelNode* loaded = Named("L", root);
    EXPECT_EQ(t->ReplaceOneNodeId(100, loaded), 0);
    EXPECT_GT(t->AddNewInstance(), 100);
    t->RemoveInstance(loaded);

    TarvelNode* found = nullptr;
    EXPECT_EQ(t->SearchOneNodeId(500, found, 0), 1);
    EXPECT_EQ(t->AddNewInstance(), 502); // raised to 501
    t->RemoveInstance(loaded);
    EXPECT_EQ(t->SearchOneNodeId(INT_MAX - 1, found, 0), 1);
    // The counter is at its end: the smallest ids that no node holds (R 1,
    // L 2) come next, never INT_MAX nor one id twice.
    EXPECT_EQ(t->AddNewInstance(), 3);
    EXPECT_EQ(t->AddNewInstance(), 4);
    t->RemoveInstance(loaded);
    t->RemoveInstance(loaded);
    t->Delete();
}

TEST(InstanceIds, AnIdReadThroughTheStreamRegistersTheNode)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("R", t);
    t->InitIdHashList();
    TarvelNode* n = Named("N", root);
    QelUnicodeString name("Id"), value("42");
    EXPECT_EQ(n->GetFromStream(name, value), 0);
    EXPECT_EQ(IdOf(n), 42);
    TarvelNode* found = nullptr;
    EXPECT_EQ(t->SearchOneNodeId(42, found, 0), 0);
    EXPECT_EQ(found, n);
    value = "77"; // a second id: the first one is forgotten
    n->GetFromStream(name, value);
    EXPECT_EQ(t->SearchOneNodeId(42, found, 0), 1);
    n->Delete();
    EXPECT_EQ(t->SearchOneNodeId(77, found, 0), 1);
    for (const char* bad : {"x", "0", "-3", "2147483647"})
    {
        TarvelNode* m = Named("M", root);
        int before = IdOf(m);
        value = bad;
        m->GetFromStream(name, value);
        EXPECT_EQ(IdOf(m), before) << bad;
    }
    t->Delete();
}

TEST(InstanceIds, SharedAndFarIdsKeepTheirHolders)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("R", t);
    TarvelNode* first = Named("First", root);
    TarvelNode* second = Named("Second", root);
    TarvelNode* third = Named("Third", root);
    TarvelNode* far = Named("Far", root);
    // Read without a table, the ids stay on the nodes unregistered: three
    // nodes then carry 7, one an id far beyond the others.
    QelUnicodeString name("Id"), value("7");
    for (TarvelNode* n : {first, second, third})
        n->GetFromStream(name, value);
    value = "2000000000";
    far->GetFromStream(name, value);
    ASSERT_EQ(t->InitIdHashList(), 1);
    TarvelNode* found = nullptr;
    EXPECT_EQ(t->SearchOneNodeId(7, found, 0), 0);
    EXPECT_EQ(found, first) << "the first in tree order holds a shared id";
    EXPECT_EQ(t->SearchOneNodeId(2000000000, found, 0), 0);
    EXPECT_EQ(found, far);
    EXPECT_EQ(t->SearchOneNodeId(1999999999, found, 0), 1);

    // Dropping a holder leaves the id to the next one in tree order.
    EXPECT_EQ(t->RemoveFromNodeIdList(first), 0);
    EXPECT_EQ(t->RemoveFromNodeIdList(first), 1);
    EXPECT_EQ(t->SearchOneNodeId(7, found, 0), 0);
    EXPECT_EQ(found, second);
    EXPECT_EQ(t->RemoveFromNodeIdList(second), 0);
    EXPECT_EQ(t->SearchOneNodeId(7, found, 0), 0);
    EXPECT_EQ(found, third);
    EXPECT_EQ(t->RemoveFromNodeIdList(third), 0);
    EXPECT_EQ(t->SearchOneNodeId(7, found, 0), 1);
    EXPECT_EQ(t->RemoveFromNodeIdList(far), 0);
    EXPECT_EQ(t->SearchOneNodeId(2000000000, found, 0), 1);

    // A long run of ids read into the table is found back.
    std::vector<TarvelNode*> run;
    for (int id = 100000; id < 100000 + 3000; ++id)
    {
        run.push_back(Named("N", root));
        value.BuildFromNum(id);
        run.back()->GetFromStream(name, value);
    }
    for (int i = 0; i < 3000; i += 499)
    {
        EXPECT_EQ(t->SearchOneNodeId(100000 + i, found, 0), 0);
        EXPECT_EQ(found, run[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(t->FreedIdHashList(), 0);
    t->Delete();
}

TEST(Placeholders, MadeInTheTreeAndReplacedByTheRealNode)
{
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("R", t);
    t->InitIdHashList();
    TarvelNode* placeholder = nullptr;
    EXPECT_EQ(t->SearchOneNodeId(5, placeholder, 1), 1);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_NE(placeholder->IsDummy(), 0);
    EXPECT_EQ(IdOf(placeholder), 5);
    EXPECT_EQ(placeholder->GetAllFather(), t);
    EXPECT_EQ(t->GetNumberOfNodesInSession(), 2);
    EXPECT_EQ(t->AddNewInstance(), 7); // the last id became 6
    t->RemoveInstance(placeholder);
    TarvelNode* again = nullptr;
    EXPECT_EQ(t->SearchOneNodeId(5, again, 1), 0);
    EXPECT_EQ(again, placeholder);

    // Nodes read before the real one hang below the placeholder and point
    // at it; they keep their ids since they stay in the tree.
    TarvelNode* child = Named("Child", root);
    QelUnicodeString create("Create"), five("5");
    child->GetFromStream(create, five);
    EXPECT_EQ(child->GetAllFather(), placeholder);
    int childId = IdOf(child);
    Holder* holder = new Holder("H", root);
    holder->Link(placeholder);
    holder->Link(placeholder);

    TarvelNode* real = Named("Real", root);
    Named("Own", real);
    EXPECT_EQ(t->ReplaceOneNodeId(5, real), 0);
    EXPECT_EQ(ChildNames(real), "Own Child");
    EXPECT_EQ(IdOf(child), childId);
    EXPECT_EQ(holder->Target, real);
    EXPECT_EQ(real->GetObjectCounter(2), 2);
    EXPECT_EQ(ChildNames(t), "R"); // the placeholder is gone
    EXPECT_EQ(t->SearchOneNodeId(5, again, 0), 0);
    EXPECT_EQ(again, real);
    EXPECT_TRUE(TreeIsSound(t));

    // A node deleted below a placeholder leaves the placeholder's
    // transaction alive with the rest of the tree.
    TarvelNode* ph = nullptr;
    t->SearchOneNodeId(50, ph, 1);
    TarvelNode* under = Named("Under", root);
    QelUnicodeString change("ChangeSet"), fifty("50");
    under->GetFromStream(change, fifty);
    EXPECT_EQ(under->GetAllFather(), ph);
    under->Delete();
    EXPECT_TRUE(TreeIsSound(t));
    ph->Delete();
    EXPECT_EQ(ChildNames(t), "R");
    t->Delete();
}

TEST(Placeholders, RealNodeReadBelowItsOwnPlaceholderSurvives)
{
    // A report that places the real node of id 5 inside a subtree moved
    // under the placeholder of 5: the placeholder goes, the real node stays.
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("R", t);
    t->InitIdHashList();
    TarvelNode* placeholder = nullptr;
    ASSERT_EQ(t->SearchOneNodeId(5, placeholder, 1), 1);
    TarvelNode* b = Named("B", placeholder);
    TarvelNode* a = Named("A", placeholder);
    TarvelNode* real = Named("Real", a);
    Holder* holder = new Holder("H", root);
    holder->Link(placeholder);

    EXPECT_EQ(t->ReplaceOneNodeId(5, real), 0);
    EXPECT_EQ(ChildNames(t), "R A"); // A took the placeholder's place
    EXPECT_EQ(real->GetAllFather(), a);
    EXPECT_EQ(ChildNames(real), "B");
    EXPECT_EQ(b->GetFather(), real);
    EXPECT_EQ(holder->Target, real);
    TarvelNode* found = nullptr;
    EXPECT_EQ(t->SearchOneNodeId(5, found, 0), 0);
    EXPECT_EQ(found, real);
    EXPECT_TRUE(TreeIsSound(t));

    // The real node as a direct child of its placeholder.
    TarvelNode* ph = nullptr;
    t->SearchOneNodeId(9, ph, 1);
    TarvelNode* direct = Named("Direct", ph);
    EXPECT_EQ(t->ReplaceOneNodeId(9, direct), 0);
    EXPECT_EQ(direct->GetAllFather(), t);
    EXPECT_EQ(ChildNames(t), "R A Direct");
    EXPECT_TRUE(TreeIsSound(t));
    t->Delete();
}

TEST(Membership, ReplacementInAnotherTreeTakesTheChildren)
{
    TarvelNode* a = Named("A", nullptr);
    TarvelNode* old = Named("Old", a);
    TarvelNode* c1 = Named("C1", old);
    Named("C11", c1);
    TarvelNode* b = Named("B", nullptr);
    TarvelNode* fresh = Named("New", b);
    TarvelTransaction* ta = a->GetCurrentTransaction();
    TarvelTransaction* tb = b->GetCurrentTransaction();

    EXPECT_EQ(TarvelNode::ReplaceOneNodebyAnother(old, fresh), 0);
    EXPECT_EQ(ChildNames(fresh), "C1");
    EXPECT_EQ(c1->GetCurrentTransaction(), tb);
    EXPECT_EQ(IdOf(c1), 3);
    EXPECT_EQ(ta->GetNumberOfNodesInSession(), 2);
    EXPECT_EQ(tb->GetNumberOfNodesInSession(), 4);
    EXPECT_TRUE(TreeIsSound(ta));
    EXPECT_TRUE(TreeIsSound(tb));
    EXPECT_EQ(old->Delete(), 1);
    a->Delete();
    b->Delete();
}

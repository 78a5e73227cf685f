// Event recording: records and their merging, states, deferred deletions and
// the lifetime of a transaction.

#include "TarvelTreeCheck.h"
#include "test_journal_support.h"

#include <TarvelModel/QelResult.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
int gDestroyed = 0;

// A named node that counts its destructions.
class Counted : public TarvelNode
{
public:
    Counted(const char* name, TarvelBasicNode* father) : TarvelNode(2, father) { SetName(name); }
    ~Counted() override { ++gDestroyed; }
};

class CountedTransaction : public TarvelTransaction
{
public:
    ~CountedTransaction() override { ++gDestroyed; }
};


// Events of t as "order:name:events" in record order ("-" for unnamed).
std::string Events(TarvelTransaction* t)
{
    std::string out;
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    while (t->GetNextEvent(it, order, events, node) == 0)
    {
        if (!out.empty())
            out += ' ';
        out += std::to_string(order) + ":" + (node ? node->GetName().CastToCharPtr() : "-") + ":" +
               std::to_string(events);
    }
    return out;
}

class EventFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gDestroyed = 0;
        t = new TarvelTransaction();
        root = Named("Root", t);
    }
    void TearDown() override
    {
        if (t)
            delete t;
    }
    TarvelTransaction* t = nullptr;
    TarvelNode* root = nullptr;
};
} // namespace

TEST_F(EventFixture, OneRecordPerNodeWithMergedKinds)
{
    EXPECT_EQ(t->OpenTransaction(), 0);
    TarvelNode* a = Named("A", root);
    EXPECT_EQ(Events(t), "1:A:5");
    a->SetHideStatus(1);
    root->Append(a);
    root->SetName("R");
    EXPECT_EQ(Events(t), "1:A:29 2:R:4");
    EXPECT_EQ(t->GetTransactionState(), 1);
}

TEST_F(EventFixture, CreateThenDeleteLeavesNoTrace)
{
    TarvelNode* before = Named("Before", root);
    t->OpenTransaction();
    Counted* fresh = new Counted("Fresh", root);
    EXPECT_EQ(fresh->Delete(), 2); // destroyed at once
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Events(t), "");

    // The counter still moved on: the next record has order 2.
    before->SetName("B");
    EXPECT_EQ(Events(t), "2:B:4");
}

TEST_F(EventFixture, DeletionOfAnOlderNodeIsDeferred)
{
    Counted* old = new Counted("Old", root);
    Counted* child = new Counted("Child", old);
    t->OpenTransaction();
    EXPECT_EQ(old->Delete(), 1);
    EXPECT_EQ(gDestroyed, 0); // both kept
    EXPECT_EQ(Events(t), "1:Child:2 2:Old:2");
    EXPECT_NE(old->GetAllFather(), root);
    EXPECT_EQ(old->GetAllFather(), nullptr);
    EXPECT_EQ(old->GetCurrentTransaction(), nullptr);
    EXPECT_EQ(ChildNames(root), "");
    EXPECT_TRUE(TreeIsSound(t));

    // A kept node cannot be linked again nor deleted a second time.
    root->Append(old);
    EXPECT_EQ(old->GetAllFather(), nullptr);
    old->Delete();
    EXPECT_EQ(gDestroyed, 0);

    EXPECT_EQ(t->CloseTransaction(1), 0);
    EXPECT_EQ(gDestroyed, 2);
    EXPECT_EQ(t->GetTransactionState(), 2);
    (void)child;
}

TEST_F(EventFixture, StatesThatDoNotRecord)
{
    TarvelNode* a = Named("A", root);
    a->SetName("A0"); // state 0
    EXPECT_EQ(t->CloseTransaction(1), 1);
    EXPECT_EQ(t->StopEventRecording(), 1);
    EXPECT_EQ(t->ActivateEventRecording(), 1);

    t->OpenTransaction();
    a->SetName("A1");
    EXPECT_EQ(t->StopEventRecording(), 0);
    EXPECT_EQ(t->GetTransactionState(), 4);
    root->SetName("R");
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 7, events = 7;
    TarvelNode* node = root;
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), QEL_E_FAIL);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(t->StopEventRecording(), 1);
    EXPECT_EQ(t->ActivateEventRecording(), 0);
    Named("B", root);
    EXPECT_EQ(Events(t), "1:A1:4 2:B:5"); // the counter went on

    t->CloseTransaction(1);
    a->SetName("A2"); // state 2
    t->OpenTransaction();
    EXPECT_EQ(Events(t), "");
}

TEST_F(EventFixture, OpeningsAndOrder)
{
    EXPECT_EQ(t->GetTransactionOrder(), 0);
    t->OpenTransaction();
    root->SetName("x");
    t->OpenTransaction(); // again: order 2, counter restarts, records stay
    EXPECT_EQ(t->GetTransactionOrder(), 2);
    Named("N", root);
    EXPECT_EQ(Events(t), "1:x:4 1:N:5");
    EXPECT_EQ(t->CloseTransaction(1), 0);
    EXPECT_EQ(t->CloseTransaction(1), 1);
    EXPECT_EQ(t->GetTransactionOrder(), 2);
}

TEST_F(EventFixture, GetNextEventWalk)
{
    t->OpenTransaction();
    TarvelBasicNode* plain = new TarvelBasicNode(root);
    Named("A", root);
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    ASSERT_EQ(t->GetNextEvent(it, order, events, node), 0);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(node, nullptr); // unnamed
    ASSERT_EQ(t->GetNextEvent(it, order, events, node), 0);
    EXPECT_EQ(node->GetName(), QelUnicodeString("A"));
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), 1);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), 1);

    TarvelTransaction::TarvelEventTransactionIterator copy;
    copy = it;
    EXPECT_EQ(copy.Bucket, it.Bucket);
    it.Init();
    EXPECT_EQ(it.Bucket, 1);
    EXPECT_EQ(it.Slot, 0);
    (void)plain;
}

TEST_F(EventFixture, RegisterTransactionEventTakesOnlyItsOwnNodes)
{
    TarvelNode* a = Named("A", root);
    TarvelNode* stranger = Named("S", nullptr);
    EXPECT_EQ(t->RegisterTransactionEvent(4, a), 1); // not open
    t->OpenTransaction();
    EXPECT_EQ(t->RegisterTransactionEvent(4, a), 0);
    EXPECT_EQ(t->RegisterTransactionEvent(4, nullptr), 1);
    EXPECT_EQ(t->RegisterTransactionEvent(4, stranger), 1);
    EXPECT_EQ(t->RegisterTransactionEvent(2, a), 1); // deletions only through Delete
    EXPECT_EQ(Events(t), "1:A:4");
    t->CloseTransaction(1);
    EXPECT_EQ(a->GetAllFather(), root);
    stranger->Delete();
}

TEST(TransactionLifetime, DestroyedWithItsLastNamedNode)
{
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    TarvelNode* a = Named("A", t);
    TarvelNode* b = Named("B", t);
    new TarvelBasicNode(t);
    EXPECT_EQ(a->Delete(), 1);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(b->Delete(), 0);
    EXPECT_EQ(gDestroyed, 1); // with its unnamed node
}

TEST(TransactionLifetime, TheLastKeptDeletionKeepsTheTransactionForItsClose)
{
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    Counted* a = new Counted("A", t);
    Counted* b = new Counted("B", t);
    t->OpenTransaction();
    EXPECT_EQ(a->Delete(), 1); // kept while b remains
    EXPECT_EQ(gDestroyed, 0);
    // The caller that opened the transaction still holds it: the last
    // deletion is kept like the others, and the transaction with it.
    EXPECT_EQ(b->Delete(), 0);
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
    EXPECT_EQ(Events(t), "1:A:2 2:B:2");
    // The close carries out the deferred deletions and destroys it.
    EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
    EXPECT_EQ(gDestroyed, 3);
}

TEST(TransactionLifetime, ATopNodeDeletedWhileItsTransactionHoldsARecordLeavesNothing)
{
    // A node alone under the transaction made for it, with a subtree, a
    // record of its own and one of a child: open, delete the top node,
    // close. The sanitizer build reports a use of the transaction after it
    // is gone, and a leak of the transaction or of the tree.
    gDestroyed = 0;
    Counted* top = new Counted("Top", nullptr);
    Counted* child = new Counted("Child", top);
    TarvelTransaction* t = top->GetCurrentTransaction();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->OpenTransaction(), QEL_S_OK);
    top->SetName("Renamed");
    child->SetHideStatus(1);
    new Counted("New", top);   // created in this opening: destroyed at once
    EXPECT_EQ(top->Delete(), 0);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(t->GetNumberOfNodesInSession(), 0);
    EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
    EXPECT_EQ(gDestroyed, 3);
}

TEST(TransactionLifetime, LeftEmptyWhileNotRecordingItGoesWithTheLastNode)
{
    // Never opened, closed, or open with recording stopped: nobody is
    // expected to close it, so it is destroyed with its last named node,
    // whether that node is deleted or destroyed.
    for (int state : {0, 2, 4})
        for (bool destroy : {false, true})
        {
            gDestroyed = 0;
            CountedTransaction* t = new CountedTransaction();
            Counted* top = new Counted("Top", t);
            if (state != 0)
                t->OpenTransaction();
            if (state == 2)
                t->CloseTransaction(1);
            if (state == 4)
                t->StopEventRecording();
            if (destroy)
                delete top;
            else
                top->Delete();
            EXPECT_EQ(gDestroyed, 2) << state << " " << destroy;
        }
}

TEST(TransactionLifetime, LeftEmptyWhileRecordingItWaitsForItsClose)
{
    // Deleted (kept, or destroyed at once when it was created in this
    // opening) or destroyed directly, the last named node leaves the
    // transaction to the caller who opened it.
    enum class Leave { Delete, DeleteNew, Destroy };
    for (Leave leave : {Leave::Delete, Leave::DeleteNew, Leave::Destroy})
    {
        gDestroyed = 0;
        CountedTransaction* t = new CountedTransaction();
        Counted* top = leave == Leave::DeleteNew ? nullptr : new Counted("Top", t);
        t->OpenTransaction();
        if (leave == Leave::DeleteNew)
            top = new Counted("Top", t);
        if (leave == Leave::Destroy)
            delete top;
        else
            top->Delete();
        EXPECT_EQ(gDestroyed, leave == Leave::Delete ? 0 : 1) << static_cast<int>(leave);
        EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
        EXPECT_EQ(t->GetNumberOfNodesInSession(), 0);
        EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
        EXPECT_EQ(gDestroyed, 2) << static_cast<int>(leave);
    }
}

TEST(TransactionLifetime, ANodeThatJoinsBeforeTheCloseKeepsTheTransaction)
{
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    Counted* top = new Counted("Top", t);
    t->OpenTransaction();
    top->Delete();
    Counted* next = new Counted("Next", t);
    EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
    EXPECT_EQ(gDestroyed, 1); // the kept node only
    EXPECT_EQ(next->GetCurrentTransaction(), t);
    EXPECT_TRUE(TreeIsSound(t));
    next->Delete(); // not recording: takes the transaction along
    EXPECT_EQ(gDestroyed, 3);
}

TEST(TransactionLifetime, ATreeThatLeavesWholeGoesAsItsDeletionWould)
{
    // Open or not, the top node (with a child that carries a record) leaves
    // its transaction's tree by each path, then the caller closes what it
    // opened. A recording transaction stays, empty, until that close, which
    // writes its partial file and destroys it; one that does not record goes
    // with the move. The sanitizer build reports a use of the transaction
    // after it is gone and a leak of anything.
    enum class Leave { Append, InsertBefore, Assign, Cut, Delete };
    const struct
    {
        const char* Name;
        Leave How;
    } cases[] = {
        {"appended under a node of another tree", Leave::Append},
        {"inserted among the children of another tree", Leave::InsertBefore},
        {"assigned from a node of another tree", Leave::Assign},
        {"cut from its transaction", Leave::Cut},
        {"deleted", Leave::Delete},
    };
    for (const auto& c : cases)
        for (int state : {0, 1, 2, 4})
        {
            SCOPED_TRACE(std::string(c.Name) + ", state " + std::to_string(state));
            journal_test::ScratchDirectory journal;
            gDestroyed = 0;
            CountedTransaction* t = new CountedTransaction();
            Counted* top = new Counted("Top", t);
            Counted* child = new Counted("Child", top);
            TarvelNode* elsewhere = Named("Elsewhere", nullptr);
            TarvelNode* sibling = Named("Sibling", elsewhere);
            t->SetTransactionSaveInformation(journal.Text(), "run");
            if (state != 0)
                t->OpenTransaction();
            child->SetHideStatus(1);
            if (state == 2)
                t->CloseTransaction(1);
            if (state == 4)
                t->StopEventRecording();
            const bool recording = state == 1;
            const std::size_t files = journal.Entries().size();

            switch (c.How)
            {
            case Leave::Append: elsewhere->Append(top); break;
            case Leave::InsertBefore: elsewhere->InsertBefore(top, sibling); break;
            case Leave::Assign: *static_cast<TarvelNode*>(top) = *sibling; break;
            case Leave::Cut: top->CutFromFather(); break;
            case Leave::Delete: top->Delete(); break;
            }
            const bool deleted = c.How == Leave::Delete;
            // Kept nodes of a recorded deletion wait for the close too.
            EXPECT_EQ(gDestroyed, recording ? 0 : deleted ? 3 : 1);
            EXPECT_EQ(journal.Entries().size(), files);
            if (recording)
            {
                EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
                EXPECT_EQ(t->GetNumberOfNodesInSession(), 0);
                EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
                EXPECT_EQ(gDestroyed, deleted ? 3 : 1);
                EXPECT_TRUE(journal.Holds("run_1.xml"));
            }
            if (!deleted)
            {
                // The moved nodes live on in their new tree.
                EXPECT_EQ(top->GetName(), QelUnicodeString(c.How == Leave::Assign ? "Sibling" : "Top"));
                EXPECT_EQ(child->GetAllFather(), top);
                EXPECT_EQ(top->GetCurrentTransaction(),
                          c.How == Leave::Cut ? nullptr : elsewhere->GetCurrentTransaction());
                if (c.How == Leave::Cut)
                    top->Delete();
            }
            elsewhere->Delete();
            EXPECT_EQ(gDestroyed, 3);
        }
}

TEST(TransactionLifetime, RemoveAllChildrenOfTheTransactionLeavesItToItsCaller)
{
    // The caller that empties a transaction through the transaction itself
    // holds it: neither the removal nor the close destroys it, recording or
    // not; the nodes go at once or at the close.
    for (bool recording : {false, true})
    {
        gDestroyed = 0;
        CountedTransaction* t = new CountedTransaction();
        new Counted("Child", new Counted("Top", t));
        new Counted("Second", t);
        if (recording)
            t->OpenTransaction();
        t->RemoveAllChildren();
        EXPECT_EQ(gDestroyed, recording ? 0 : 3) << recording;
        EXPECT_EQ(t->GetNumberOfNodesInSession(), 0);
        EXPECT_EQ(t->CloseTransaction(1), recording ? QEL_S_OK : QEL_S_FALSE);
        EXPECT_EQ(gDestroyed, 3) << recording;
        EXPECT_EQ(t->ScanChildren(nullptr), nullptr);
        EXPECT_EQ(t->Delete(), 0);
        EXPECT_EQ(gDestroyed, 4) << recording;
    }
}

TEST(TransactionLifetime, TheCloseOfAnEmptyTransactionOfTheCallerKeepsIt)
{
    // A transaction the caller made and never filled is the caller's: it
    // survives its closes and takes nodes afterwards.
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    EXPECT_EQ(t->OpenTransaction(), QEL_S_OK);
    EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
    EXPECT_EQ(gDestroyed, 0);
    Counted* a = new Counted("A", t);
    EXPECT_EQ(a->GetCurrentTransaction(), t);
    a->Delete();
    EXPECT_EQ(gDestroyed, 2);
}

TEST(TransactionLifetime, DeleteOfTheRootDestroysItOnceAfterItsNodes)
{
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    Counted* a = new Counted("A", t);
    new Counted("A1", a);
    new Counted("B", t);
    t->OpenTransaction();
    EXPECT_EQ(t->Delete(), 0);
    EXPECT_EQ(gDestroyed, 4);
}

TEST(TransactionLifetime, DestroyedUnclosedItDestroysTheNodesItKept)
{
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    Counted* a = new Counted("A", t);
    Counted* b = new Counted("B", t);
    t->OpenTransaction();
    a->Delete();
    EXPECT_EQ(gDestroyed, 0);
    delete t; // b is deleted with the tree, a with the records
    EXPECT_EQ(gDestroyed, 3);
    (void)b;
}

TEST(TransactionLifetime, DirectDestructionIsNeverKept)
{
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    TarvelNode* keep = Named("Keep", t);
    Counted* a = new Counted("A", keep);
    Counted* b = new Counted("B", keep);
    t->OpenTransaction();
    delete a;
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(Events(t), "");
    b->SetName("B2");
    delete b; // recorded before: the record goes with it
    EXPECT_EQ(Events(t), "");
    EXPECT_EQ(t->GetNumberOfNodesInSession(), 1);
    EXPECT_EQ(t->CloseTransaction(1), 0);
    EXPECT_EQ(gDestroyed, 2);
    EXPECT_TRUE(TreeIsSound(t));

    // A kept node destroyed directly drops the record that owned it.
    Counted* c = new Counted("C", keep);
    t->OpenTransaction();
    c->SetName("C2");
    c->Delete();
    EXPECT_EQ(Events(t), "1:C2:6");
    delete c;
    EXPECT_EQ(Events(t), "");
    t->CloseTransaction(1);
    EXPECT_EQ(gDestroyed, 3);

    // The last named node destroyed directly takes the transaction along.
    delete keep;
    EXPECT_EQ(gDestroyed, 4);
}

TEST(TransactionLifetime, DeletionWhileRecordingIsStoppedDropsTheRecord)
{
    gDestroyed = 0;
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = Named("R", t);
    Counted* old = new Counted("Old", root);
    t->OpenTransaction();
    Counted* fresh = new Counted("Fresh", root);
    old->SetName("Old2");
    t->StopEventRecording();
    fresh->Delete();
    old->Delete();
    EXPECT_EQ(gDestroyed, 2); // not recording: destroyed at once
    t->ActivateEventRecording();
    EXPECT_EQ(Events(t), "");
    EXPECT_EQ(t->CloseTransaction(1), 0);
    t->Delete();
}

TEST(TransactionLifetime, UnnamedNodeUnderTheTransactionKeepsItWhileChildrenGo)
{
    // Deleting the last named nodes below an unnamed node does not destroy
    // the transaction while that node's own deletion is still walking.
    gDestroyed = 0;
    CountedTransaction* t = new CountedTransaction();
    TarvelBasicNode* plain = new TarvelBasicNode(t);
    new Counted("A", plain);
    new Counted("B", plain);
    plain->RemoveAllChildren();
    EXPECT_EQ(gDestroyed, 2);
    EXPECT_EQ(plain->GetAllFather(), t);
    EXPECT_EQ(plain->Delete(), 0);
    EXPECT_EQ(gDestroyed, 3);

    gDestroyed = 0;
    t = new CountedTransaction();
    plain = new TarvelBasicNode(t);
    new Counted("A", plain);
    EXPECT_EQ(plain->Delete(), 0);
    EXPECT_EQ(gDestroyed, 2);
}

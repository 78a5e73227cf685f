// A journal replays to exactly the live model whatever the changes: nodes
// keep their places among their siblings (inserted before another, ordered,
// created and moved in any interleaving), subtrees that leave the tree leave
// the replay too, and the compact object form of the option word changes
// nothing of the journal. Each change sequence is replayed from the snapshot
// and the partial file and compared byte for byte, with option bit 1 off and
// on.

#include "test_journal_support.h"

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using journal_test::Named;
using journal_test::ScratchDirectory;

namespace
{

// The model every sequence starts from.
struct Model
{
    TarvelNode* Root = nullptr;
    TarvelSet* A = nullptr;   // children a3, a1, a2
    TarvelSet* B = nullptr;   // child b1 with child b11
    TarvelNode* A1 = nullptr;
    TarvelNode* A2 = nullptr;
    TarvelNode* A3 = nullptr;
    TarvelNode* B1 = nullptr;
    TarvelObject* Part = nullptr;   // attributes Weight and Colour
    TarvelAttribute* Weight = nullptr;
    TarvelNode* Other = nullptr;    // the root of another tree (its own transaction)

    // Every change sequence gets a new Model, so none sees what an earlier one did.
    Model()
    {
        Root = Named("Root", nullptr);
        A = new TarvelSet(Root);
        A->SetName("A");
        B = new TarvelSet(Root);
        B->SetName("B");
        // A new node goes to the end of its father's children, so this creation order gives A the
        // children a3, a1, a2.
        A3 = Named("a3", A);
        A1 = Named("a1", A);
        A2 = Named("a2", A);
        B1 = Named("b1", B);
        Named("b11", B1);
        Part = new TarvelObject(Root);
        Part->SetName("Part");
        Weight = new TarvelAttribute(Part);
        Weight->SetName("Weight");
        Weight->SetValue(2.5);
        TarvelAttribute* colour = new TarvelAttribute(Part);
        colour->SetName("Colour");
        colour->SetValue(QelUnicodeString("red"));
        Other = Named("Other", nullptr);
        // Open while the changes run, so a subtree that crosses over meets an open transaction on
        // this side; the destructor closes it.
        Other->GetCurrentTransaction()->OpenTransaction();
    }
    ~Model()
    {
        // Closed before the deletion, which an open transaction would keep until its close. The
        // tests have normally closed Root already; this also covers an ASSERT that returned early.
        Root->CloseTransaction(1);
        Root->Delete();
        Other->CloseTransaction(1);
        Other->Delete();
    }
};

std::string Saved(TarvelNode* root, const ScratchDirectory& dir, const std::string& file, int filter)
{
    const std::string path = dir.File(file);
    if (root->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), 1) != 0)
        return "(save failed)";
    return ScratchDirectory::ReadFile(path);
}

struct Sequence
{
    const char* Name;
    std::function<void(Model&)> Change;
};

// InsertBefore puts its first argument in front of its second, and null means the front. The first
// sequence thus turns a3 a1 a2 into a2 a3 a1, the second into a1 a3 a2.
const Sequence cSequences[] = {
    {"InsertBefore", [](Model& m) { m.A->InsertBefore(m.A2, m.A3); }},
    {"InsertBefore at the front", [](Model& m) { m.A->InsertBefore(m.A1, nullptr); }},
    {"OrderTree", [](Model& m) { m.Root->OrderTree(); }},
    {"OrderDirectChildren", [](Model& m) { m.A->OrderDirectChildren(); }},
    {"create interleaved with a move",
     [](Model& m) {
         // b1 changes before N exists, yet ends up behind it: a3 a1 a2 N b1x.
         m.B1->SetName("b1x");
         Named("N", m.A);
         m.A->Append(m.B1);
     }},
    {"creations before later siblings",
     [](Model& m) {
         // Creation order differs from sibling order: last, first and middle are made in that
         // order, but A ends as first a3 a1 a2 middle last.
         TarvelNode* last = Named("last", m.A);
         TarvelNode* first = Named("first", m.A);
         m.A->InsertBefore(first, m.A3);
         TarvelNode* middle = Named("middle", m.B);
         m.A->InsertBefore(middle, last);
         Named("inner", middle);
     }},
    {"moves between fathers",
     [](Model& m) {
         // a3, the sibling b1 was placed before, leaves afterwards itself. A ends as b1 a2 and B
         // as a1 a3.
         m.B->InsertBefore(m.A1, m.B1);
         m.A->InsertBefore(m.B1, m.A3);
         m.B->Append(m.A3);
     }},
    {"subtree moved to another tree", [](Model& m) { m.Other->Append(m.B); }},
    {"subtree with a node moved into it leaves",
     [](Model& m) {
         // a1 started under A, but must leave the replay together with B. A keeps a3 a2.
         m.B1->Append(m.A1);
         m.Other->Append(m.B);
     }},
    {"node moved out of a subtree that leaves",
     [](Model& m) {
         // b11 is the only child of b1. It moves out first, so it must survive under A when b1
         // leaves.
         TarvelNode* b11 = static_cast<TarvelNode*>(m.B1->ScanChildren(nullptr));
         m.A->Append(b11);
         m.Other->Append(m.B1);
     }},
    {"subtree arrives from another tree",
     [](Model& m) {
         // Both nodes are made in the other tree, so the journalled transaction first meets them
         // when guest arrives, with inner below it. A ends as a3 guest a1 a2.
         TarvelNode* guest = Named("guest", m.Other);
         Named("inner", guest);
         m.A->InsertBefore(guest, m.A1);
     }},
    {"subtree cut", [](Model& m) {
         // Once cut, the subtree belongs to no transaction, so the journal has to learn of its
         // going from the cut, not from the deletion.
         m.B1->CutFromFather();
         m.B1->Delete();
     }},
    {"children given to a node of another tree",
     [](Model& m) {
         // Only the children of B change tree; B itself stays under Root, now empty.
         TarvelNode::ReplaceOneNodebyAnother(m.B, m.Other);
     }},
    {"attribute changed and added", [](Model& m) {
         // Size is created behind Colour and then moved, which gives Size, Weight, Colour.
         m.Weight->SetValue(3.5);
         TarvelAttribute* size = new TarvelAttribute(m.Part);
         size->SetName("Size");
         size->SetValue(7);
         m.Part->InsertBefore(size, m.Weight);
     }},
};

class JournalOrder : public ::testing::TestWithParam<int>
{
protected:
    // The option word is static and outlives a test, so it is reset here for the case that an
    // ASSERT skips the reset in the loop.
    void TearDown() override { TarvelBasicNode::SetOptions(0); }
    ScratchDirectory journal;
    ScratchDirectory work;
};

TEST_P(JournalOrder, ReplayGivesTheLiveModelBytes)
{
    for (const Sequence& sequence : cSequences)
    {
        SCOPED_TRACE(std::string(sequence.Name) + ", option word " + std::to_string(GetParam()));
        TarvelBasicNode::SetOptions(GetParam());
        {
            // The inner scope ends the live model before the option word goes back to 0.
            Model live;
            // The sequences share one directory; each new snapshot starts the journal again, so
            // run_0.xml and run_1.xml belong to the current sequence.
            ASSERT_EQ(QEL_S_OK, live.Root->SaveAtCloseTransaction(journal.Text(), "run"));
            sequence.Change(live);
            ASSERT_EQ(QEL_S_OK, live.Root->CloseTransaction(1));

            TarvelNode* replayed = Named("Root", nullptr);
            for (const char* file : {"run_0.xml", "run_1.xml"})
                EXPECT_EQ(0, replayed->LoadFromFile(QelUnicodeString(journal.File(file).c_str()), 1)) << file;
            // Only the replayed root is at the top of its tree.
            int top = 0;
            // A placeholder for an id whose node has not been read hangs directly under the
            // transaction, beside the root, so one left behind would raise this count.
            for (TarvelBasicNode* n = replayed->GetRoot()->ScanChildren(nullptr); n;
                 n = replayed->GetRoot()->ScanChildren(n))
                ++top;
            EXPECT_EQ(1, top);
            // 127 | 0x100 adds a bit to 127, while the last mask, 30, drops bits 1, 32 and 64 from
            // it.
            for (const int filter : {127, 127 | 0x100, 2 | 4 | 8 | 16})
                EXPECT_EQ(Saved(live.Root, work, "live.xml", filter), Saved(replayed, work, "replayed.xml", filter))
                    << "filter " << filter << "\n"
                    << journal.Read("run_1.xml");
            // The checks since the loading are EXPECTs, so a mismatch still reaches this deletion.
            replayed->Delete();
        }
        TarvelBasicNode::SetOptions(0);
    }
}

INSTANTIATE_TEST_SUITE_P(OptionWord, JournalOrder, ::testing::Values(0, 1));

// A partial file whose entries carry no places loads with its created nodes
// appended to their fathers.
TEST(JournalOrderFormat, EntriesWithoutPlacesAreAppended)
{
    ScratchDirectory dir;
    Model live;
    ASSERT_EQ(QEL_S_OK, live.Root->SaveAtCloseTransaction(dir.Text(), "run"));
    TarvelNode* created = Named("N", live.A);
    // N is created last and then moved to the front, so its entry needs a place: the live order is
    // N a3 a1 a2.
    live.A->InsertBefore(created, live.A3);
    ASSERT_EQ(QEL_S_OK, live.Root->CloseTransaction(1));
    std::string partial = dir.Read("run_1.xml");
    const std::size_t before = partial.find(" Before=\"");
    // Without a match the erase below would start from npos, so the test stops here.
    ASSERT_NE(std::string::npos, before) << partial;
    // The searched text is 9 characters long, so the value starts at before + 9. For Before="12"
    // the closing quote is at before + 11 and 12 characters go, the leading space included.
    partial.erase(before, partial.find('"', before + 9) + 1 - before);
    dir.Touch("old_1.xml", partial);

    TarvelNode* replayed = Named("Root", nullptr);
    EXPECT_EQ(0, replayed->LoadFromFile(QelUnicodeString(dir.File("run_0.xml").c_str()), 1));
    EXPECT_EQ(0, replayed->LoadFromFile(QelUnicodeString(dir.File("old_1.xml").c_str()), 1));
    // The first child of the replayed root is A, the first set the model creates.
    TarvelBasicNode* a = replayed->ScanChildren(nullptr);
    std::string order;
    for (TarvelBasicNode* c = a->ScanChildren(nullptr); c; c = a->ScanChildren(c))
        order += static_cast<TarvelNode*>(c)->GetName().UTF8() + " ";
    // With its place erased, N comes last here, although it is first in the live model.
    EXPECT_EQ("a3 a1 a2 N ", order);
    replayed->Delete();
}

} // namespace

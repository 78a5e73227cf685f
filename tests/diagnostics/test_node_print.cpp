// Debug print of the node tree classes: exact lines on the standard output.

#include "TarvelTreeCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
// Gives the pointer text the expected lines are built from: sixteen upper-case hex digits padded
// with zeros, so 0x55AB becomes "00000000000055AB". The digits and the final null need 17 of the
// 32 bytes.
std::string Address(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

// Runs f with the standard output redirected and returns what it wrote. GoogleTest allows a single
// capture at a time, so f must not start one itself.
template <typename F>
std::string Captured(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}


// Builds the chain transaction t, set R, node A of type 6, basic node b. Creation order matters:
// named nodes are printed with running numbers, R as 1 and A as 2, and a test that adds more
// continues with 3.
class PrintFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t = new TarvelTransaction();
        r = Named("R", t);
        a = Named("A", r, 6);
        b = new TarvelBasicNode(a);
    }
    void TearDown() override { t->Delete(); }

    TarvelTransaction* t = nullptr;
    TarvelNode* r = nullptr;
    TarvelNode* a = nullptr;
    TarvelBasicNode* b = nullptr;
};
} // namespace

// The second argument selects the form: 0 gives one property per line, 1 a single line ending in a
// newline, and 3 nothing through Print.
TEST_F(PrintFixture, BasicNodeLines)
{
    std::string addr = Address(b), father = Address(a);
    EXPECT_EQ(Captured([&] { b->Print("T", 0); }), "T BasicNode (" + addr + ") Flag: 0x00000000\n     . Child of (" + father + ")\n");
    // The four states are printed as words of their own and leave the flag value alone, which
    // stays exactly the 0xAB set below.
    b->SetLockStatus(1);
    b->SetHideStatus(1);
    b->SetSensitiveStatus(1);
    b->SetInactiveStatus(1);
    b->SetFlag(0xAB);
    EXPECT_EQ(Captured([&] { b->Print(nullptr, 0); }),
              "---> BasicNode (" + addr + ") Flag: 0x000000AB\n"
              "     . Locked\n     . to be hidden\n     . sensitive\n     . inactive\n"
              "     . Child of (" + father + ")\n");
    // The underscore form drops the class word "BasicNode" from the first line. A null prefix
    // becomes the arrow here.
    EXPECT_EQ(Captured([&] { b->_print(nullptr, nullptr, 0); }),
              "---> (" + addr + ") Flag: 0x000000AB\n"
              "     . Locked\n     . to be hidden\n     . sensitive\n     . inactive\n"
              "     . Child of (" + father + ")\n");
    EXPECT_EQ(Captured([&] { b->Print("P", 1); }),
              "P (" + addr + ") / Flag 0x000000AB / Locked / to be hidden / sensitive  / inactive\n");
    // With 5 the arrow is gone: a null prefix leaves just the leading blank, and no newline ends
    // the line.
    EXPECT_EQ(Captured([&] { b->_print(nullptr, nullptr, 5); }),
              " (" + addr + ") / Flag 0x000000AB / Locked / to be hidden / sensitive  / inactive");
    EXPECT_EQ(Captured([&] { b->Print("P", 3); }), "");

    // Without a father the "Child of" line is left out altogether.
    TarvelBasicNode alone;
    EXPECT_EQ(Captured([&] { alone.Print("x", 0); }), "x BasicNode (" + Address(&alone) + ") Flag: 0x00000000\n");
}

// Named nodes show their number where basic nodes show an address. The underscore form replaces
// "BasicNode" with a word for the type: 6 gives "Set", while R's type 2 gives "?".
TEST_F(PrintFixture, NamedNodeLines)
{
    EXPECT_EQ(Captured([&] { a->Print("T", 0); }), "T BasicNode (2) Name: <A> Type: <6> Flag: 0x00000000\n     . Child of ? <R>\n");
    EXPECT_EQ(Captured([&] { a->_print(nullptr, nullptr, 0); }),
              "---> Set (2) Name: <A> Type: <6> Flag: 0x00000000\n     . Child of ? <R>\n");
    // An empty prefix is not treated like a null one: it prints as nothing before the blank
    // instead of as the arrow. The father here is the transaction, whose name is empty.
    EXPECT_EQ(Captured([&] { r->_print("", nullptr, 0); }),
              " ? (1) Name: <R> Type: <2> Flag: 0x00000000\n     . Child of Transaction <>\n");
    a->SetHideStatus(1);
    a->SetInactiveStatus(1);
    a->SetFlag(1);
    // States that are not set leave no gap marker, but two blanks stand before "/ inactive"
    // whether or not "sensitive" precedes it.
    EXPECT_EQ(Captured([&] { a->Print("P", 1); }), "P (2) Set Name: <A> / Flag 0x00000001 / to be hidden  / inactive\n");
    EXPECT_EQ(Captured([&] { a->_print("Q", nullptr, 9); }), "Q (2) Set Name: <A> / Flag 0x00000001 / to be hidden  / inactive");

    // Texts of the model are printed, never interpreted as formats.
    a->SetName("%s%n%d");
    EXPECT_EQ(Captured([&] { a->Print("%n", 1); }), "%n (2) Set Name: <%s%n%d> / Flag 0x00000001 / to be hidden  / inactive\n");
}

TEST_F(PrintFixture, TransactionLines)
{
    std::string addr = Address(t);
    // The fixture built its nodes before any transaction was opened, so they count as no
    // operations and the order is still 0.
    EXPECT_EQ(Captured([&] { t->Print(nullptr, 0); }),
              "---> (" + addr + ") Flag: 0x00000000\n"
              "     . Order:                0\n"
              "     . Status:               None\n"
              "     . Number of Operations: 0\n");
    t->OpenTransaction();
    // Three changes on three different nodes give three operations. A new named node counts as
    // creation and data change together, and b, having neither number nor name, is listed as -1
    // with an empty name.
    r->SetName("R2");
    Named("C", a);
    b->SetPrivate(1);
    std::string events = "     . Order:                1\n"
                         "     . Status:               Open\n"
                         "     . Number of Operations: 3\n"
                         "       + 0001: 1 - ? - R2 -  Data_mod\n"
                         "       + 0002: 3 - ? - C -  Creation Data_mod\n"
                         "       + 0003: -1 - ? -  -  Prop_mod\n";
    EXPECT_EQ(Captured([&] { t->Print("TT", 0); }), "TT (" + addr + ") Flag: 0x00000000\n" + events);
    // A node deep in the tree reaches the same transaction, so the text matches the direct print
    // apart from the prefix.
    EXPECT_EQ(Captured([&] { a->PrintTransaction("x"); }), "x (" + addr + ") Flag: 0x00000000\n" + events);
    EXPECT_EQ(Captured([&] { t->Print("L", 1); }), "L (" + addr + ") / Order: <1> / Status: <Open> / Operation #: <3>\n");
    EXPECT_EQ(Captured([&] { t->_print("L", nullptr, 4); }), "L (" + addr + ")");

    // Pausing the recording changes only the status shown; order and operation count stay.
    // Recording is resumed before the close, and the three operations can still be counted after
    // it.
    t->StopEventRecording();
    EXPECT_EQ(Captured([&] { t->Print("L", 1); }), "L (" + addr + ") / Order: <1> / Status: <Unknown> / Operation #: <3>\n");
    t->ActivateEventRecording();
    t->CloseTransaction(1);
    EXPECT_EQ(Captured([&] { t->Print("L", 1); }), "L (" + addr + ") / Order: <1> / Status: <Close> / Operation #: <3>\n");
}

// Changes to one node merge into one operation whose kinds add up: 16 + 8 + 4 + 2 = 30 for the old
// node, 1 + 4 + 16 = 21 for the new one. The words follow the bits upwards, not the order of the
// calls, and the old node appears under its latest name.
TEST_F(PrintFixture, EventKindsAreListedInBitOrder)
{
    TarvelNode* old = Named("Old", r);
    TarvelNode* fresh = nullptr;
    t->OpenTransaction();
    old->SetSensitiveStatus(1); // 16
    a->Append(old);             // 8
    old->SetName("Gone");       // 4
    old->Delete();              // 2: kept until the close
    fresh = Named("Fresh", a);  // 1 | 4
    fresh->SetLockStatus(1);    // 16
    // The print has to come before the close, while the deleted node still exists.
    std::string out = Captured([&] { t->Print(nullptr, 0); });
    EXPECT_NE(out.find("     . Number of Operations: 2\n"
                       "       + 0001: 3 - ? - Gone -  Deletion Data_mod Set_mod Prop_mod\n"
                       "       + 0002: 4 - ? - Fresh -  Creation Data_mod Prop_mod\n"),
              std::string::npos)
        << out;
    t->CloseTransaction(1);
}

TEST_F(PrintFixture, TreeListing)
{
    // A node without children lists itself alone.
    // The indent is the prefix of the one-line form, which begins with a
    // blank of its own.
    EXPECT_EQ(Captured([&] { b->Print(nullptr, 2); }), ".  (" + Address(b) + ")\n");

    // Each level indents by three blanks, and the title line is set off by an empty line before
    // it.
    std::string out = Captured([&] { r->Print("Tree", 2); });
    EXPECT_EQ(out, "\n++++ Tree\n"
                   ".  (1) ? Name: <R>\n"
                   "   .  (2) Set Name: <A>\n"
                   "      .  (" + Address(b) + ")\n");

    // Depth 10 and 11 in a chain.
    TarvelNode* n = r;
    // Node i of the chain has depth i and number i + 2, since R and A took 1 and 2.
    for (int i = 1; i <= 12; ++i)
        n = Named("n", n);
    out = Captured([&] { r->Print(nullptr, 2); });
    std::string blanks(30, ' ');
    // Depth 10 still gets its full 3 * 10 = 30 blanks. From depth 11 on the indent stays at 30 and
    // the depth is written in parentheses, padded to five places. The newline in front pins the
    // blanks to the start of the line.
    EXPECT_NE(out.find("\n" + blanks + ".  (12) ? Name: <n>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n" + blanks + "(   11) .  (13) ? Name: <n>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n" + blanks + "(   12) .  (14) ? Name: <n>\n"), std::string::npos) << out;
}

// The warning ends without a newline, and a given text is inserted as it stands, even when it
// looks like a format.
TEST(NodePrint, PrintTransactionWithoutTransaction)
{
    TarvelBasicNode alone;
    EXPECT_EQ(Captured([&] { alone.PrintTransaction(nullptr); }), "WARNING: No transaction define.");
    EXPECT_EQ(Captured([&] { alone.PrintTransaction("%s"); }), "WARNING: %s / No transaction define.");
}

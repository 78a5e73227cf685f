// The report element of a transaction: its state attributes, the listing of
// the records of an open transaction in their creation order with the event
// attributes, and the reading of its attributes.

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>

#include "test_walk_support.h"

#include <gtest/gtest.h>

#include <string>

using TarvelTest::MemoryJson;
using TarvelTest::MemoryXml;

namespace
{

using U = QelUnicodeString;

TarvelNode* Named(const char* name, TarvelBasicNode* father)
{
    TarvelNode* node = new TarvelNode(2, father);
    node->SetName(U(name));
    return node;
}

std::string Xml(TarvelBasicNode* node, int mask)
{
    MemoryXml writer;
    EXPECT_EQ(0, node->PutToStream(writer, mask));
    return writer.Text();
}

// Root(1) with a(2), b(3), c(4), d(5), made before the transaction opens.
struct Journal
{
    Journal()
    {
        root = Named("Root", nullptr);
        a = Named("a", root);
        b = Named("b", root);
        c = Named("c", root);
        d = Named("d", root);
        transaction = root->GetCurrentTransaction();
    }
    ~Journal()
    {
        transaction->CloseTransaction(0);
        root->Delete();
    }
    TarvelNode* root;
    TarvelNode* a;
    TarvelNode* b;
    TarvelNode* c;
    TarvelNode* d;
    TarvelTransaction* transaction;
};

} // namespace

TEST(TransactionElement, StatesWithoutListing)
{
    Journal j;
    EXPECT_EQ("<Transaction status=\"None\"/>\n", Xml(j.transaction, 127));
    j.transaction->OpenTransaction();
    EXPECT_EQ("<Transaction Transaction=\"1\" NextOper=\"0\" status=\"Open\">\n"
              "</Transaction>\n",
              Xml(j.transaction, 127));
    j.transaction->StopEventRecording();
    EXPECT_EQ("<Transaction status=\"None\"/>\n", Xml(j.transaction, 127));
    j.transaction->ActivateEventRecording();
    j.transaction->CloseTransaction(0);
    EXPECT_EQ("<Transaction status=\"Close\"/>\n", Xml(j.transaction, 127));
    // The tree below the transaction is never written by its element.
    EXPECT_EQ(std::string::npos, Xml(j.transaction, 127).find("Root"));
}

TEST(TransactionElement, RecordsInCreationOrderWithTheirEvents)
{
    Journal j;
    j.transaction->OpenTransaction();
    TarvelNode* e = Named("e", j.a);   // created (and named): only "Create",
                                       // and "Before" the sibling it precedes
    j.b->SetName(U("b2"));             // data and property changes: one "Modify"
    j.b->SetHideStatus(1);
    j.a->Append(j.c);                  // moved: "ChangeSet" to its new father
    j.c->SetName(U("c2"));
    j.d->Delete();                     // deleted: negative id, flag, "Delete"
    e->SetName(U("e2"));
    TarvelNode* f = Named("f", j.a);   // created, then moved: only "Create",
    j.c->Append(f);                    // to the father it has now

    // Records follow their creation, whatever the mask filters out (b is
    // hidden, the mask drops hidden nodes).
    const std::string xml = Xml(j.transaction, 127 | 0x40000);
    EXPECT_EQ("<Transaction Transaction=\"1\" NextOper=\"5\" status=\"Open\">\n"
              "<Node Id=\"6\" Name=\"e2\" Create=\"2\" Before=\"4\"/>\n"
              "<Node Id=\"3\" Name=\"b2\" Hidden=\"T\" Modify=\"1\"/>\n"
              "<Node Id=\"4\" Name=\"c2\" Modify=\"1\" ChangeSet=\"2\"/>\n"
              "<Node Id=\"-5\" Name=\"d\" Deleted=\"T\" Delete=\"1\"/>\n"
              "<Node Id=\"7\" Name=\"f\" Create=\"4\"/>\n"
              "</Transaction>\n",
              xml);
    EXPECT_TRUE(TarvelTest::ReadXml(xml).WellFormed);

    MemoryJson json;
    EXPECT_EQ(0, j.transaction->PutToStream(json, 127));
    EXPECT_JSON_TOOL_ACCEPTS(json.Text());
}

// A node placed before a sibling names it; a subtree that left the tree
// is listed last as a deletion of each node a replay holds of it.
TEST(TransactionElement, PlacesAndSubtreesThatLeft)
{
    Journal j;
    TarvelNode* other = Named("Other", nullptr);
    TarvelNode* moved = Named("moved", j.d);   // made before the opening: d's child
    j.transaction->OpenTransaction();
    j.root->InsertBefore(j.c, j.a);            // c first, before a
    other->Append(j.d);                        // d leaves with its child
    EXPECT_EQ("<Transaction Transaction=\"1\" NextOper=\"1\" status=\"Open\">\n"
              "<Node Id=\"4\" Name=\"c\" ChangeSet=\"1\" Before=\"2\"/>\n"
              "<Node Id=\"-5\" Delete=\"1\"/>\n"
              "</Transaction>\n",
              Xml(j.transaction, 127));
    MemoryJson json;
    EXPECT_EQ(0, j.transaction->PutToStream(json, 127));
    EXPECT_JSON_TOOL_ACCEPTS(json.Text());
    EXPECT_NE(nullptr, moved);
    other->Delete();
}

TEST(TransactionElement, PrivateRecordsAreListedInClear)
{
    Journal j;
    j.transaction->OpenTransaction();
    j.b->SetPrivate(1);
    EXPECT_EQ("<Transaction Transaction=\"1\" NextOper=\"1\" status=\"Open\">\n"
              "<Node Id=\"3\" Name=\"b\" Private=\"T\" Modify=\"1\"/>\n"
              "</Transaction>\n",
              Xml(j.transaction, 127));
}

TEST(TransactionElement, AttributesReadBack)
{
    Journal j;
    struct Row
    {
        const char* Name;
        const char* Value;
        int Order;
        int State;
    };
    // Each row applies to the transaction as left by the rows before it.
    const Row rows[] = {
        {"Transaction", "4", 4, 0},  {"NextOper", "17", 4, 0}, {"Transaction", "x", 4, 0},
        {"NextOper", "y", 4, 0},     {"status", "Open", 4, 1}, {"status", "Close", 4, 2},
        {"status", "Unknown", 4, 0}, {"Hidden", "T", 4, 0},   {"unknown", "1", 4, 0},
    };
    for (const Row& row : rows)
    {
        U value(row.Value);
        EXPECT_EQ(0, j.transaction->GetFromStream(U(row.Name), value)) << row.Name;
        EXPECT_EQ(row.Order, j.transaction->GetTransactionOrder()) << row.Name << "=" << row.Value;
        EXPECT_EQ(row.State, j.transaction->GetTransactionState()) << row.Name << "=" << row.Value;
    }
    EXPECT_NE(0, j.transaction->IsHidden());
    j.transaction->SetHideStatus(0);
    // The operation counter read back shows when the transaction is open.
    U open("Open");
    j.transaction->GetFromStream(U("status"), open);
    EXPECT_EQ("<Transaction Transaction=\"4\" NextOper=\"17\" status=\"Open\">\n"
              "</Transaction>\n",
              Xml(j.transaction, 127));
    U close("Close");
    j.transaction->GetFromStream(U("status"), close);
}

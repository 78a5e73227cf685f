// Walks over a chain one million nodes deep and a node with one million
// children: every walk is iterative and keeps its stack flat.

#include "TarvelTreeCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
const int cCount = 1000000;

class Root : public TarvelNode
{
public:
    Root() : TarvelNode(2, nullptr) {}
    void Summarise() { _valuateFlagWithTypeInfo(); }
};

QelUnicodeString NameOf(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "n%07d", i);
    return QelUnicodeString(text);
}
} // namespace

TEST(LargeTrees, DeepChain)
{
    Root* root = new Root();
    TarvelTransaction* t = root->GetCurrentTransaction();
    TarvelNode* leaf = root;
    for (int i = 1; i < cCount; ++i)
        leaf = new TarvelNode(i % 2 ? 6 : 2, leaf);
    new TarvelBasicNode(leaf);
    EXPECT_EQ(t->GetNumberOfNodesInSession(), cCount);

    int depth = 0, visited = 0, deepest = 0;
    for (TarvelBasicNode* n = root->ScanTree(nullptr, depth); n; n = root->ScanTree(n, depth))
    {
        ++visited;
        if (depth > deepest)
            deepest = depth;
    }
    EXPECT_EQ(visited, cCount + 1);
    EXPECT_EQ(deepest, cCount);

    visited = 0;
    for (TarvelNode* n = root->ScanTree(2, nullptr, depth); n; n = root->ScanTree(2, n, depth))
        ++visited;
    EXPECT_EQ(visited, cCount);

    root->Summarise();
    EXPECT_EQ(root->GetFlag(), 6);
    root->ResetFlag();
    EXPECT_EQ(root->GetFlag(), 0);
    EXPECT_EQ(leaf->GetFlag(), 0);
    root->OrderTree();

    {
        DiscardStdout quiet;
        root->Print("deep", 2);
    }

    // The root cannot go below its own leaf: refused after one walk up.
    leaf->Append(root);
    EXPECT_EQ(root->GetAllFather(), t);

    // The chain changes tree twice: walked once each time.
    TarvelNode* top = root->ScanChildren(nullptr);
    top->CutFromFather();
    EXPECT_EQ(t->GetNumberOfNodesInSession(), 1);
    EXPECT_EQ(leaf->GetCurrentTransaction(), nullptr);
    TarvelTransaction* adopter = new TarvelTransaction();
    adopter->Append(top);
    EXPECT_EQ(adopter->GetNumberOfNodesInSession(), cCount - 1);
    EXPECT_EQ(leaf->GetCurrentTransaction(), adopter);
    int id = 0;
    leaf->GetInstanceId(id);
    EXPECT_EQ(id, cCount - 1);

    adopter->OpenTransaction();
    // Every deletion of the chain is deferred to the close: the deleted top
    // leaves the transaction with nothing, and the close destroys the chain
    // and the transaction.
    top->Delete();
    EXPECT_EQ(adopter->GetNumberOfNodesInSession(), 0);
    EXPECT_EQ(adopter->CloseTransaction(1), 0);

    // Direct destruction of a deep chain.
    leaf = root;
    for (int i = 1; i < cCount; ++i)
        leaf = new TarvelNode(2, leaf);
    delete t;
}

TEST(LargeTrees, WideNode)
{
    Root* root = new Root();
    TarvelTransaction* t = root->GetCurrentTransaction();
    for (int i = cCount; i > 0; --i)
        new TarvelNode(i % 2 ? 6 : 2, root);
    int i = cCount;
    for (TarvelNode* c = root->ScanChildren(nullptr); c; c = root->ScanChildren(c))
        c->SetName(NameOf(i--));
    EXPECT_EQ(t->GetNumberOfNodesInSession(), cCount + 1);

    int depth = 0, visited = 0;
    for (TarvelBasicNode* n = root->ScanTree(nullptr, depth); n; n = root->ScanTree(n, depth))
        ++visited;
    EXPECT_EQ(visited, cCount + 1);
    visited = 0;
    for (TarvelNode* n = root->ScanTree(6, nullptr, depth); n; n = root->ScanTree(6, n, depth))
        ++visited;
    EXPECT_EQ(visited, cCount / 2);

    root->Summarise();
    EXPECT_EQ(root->GetFlag(), 6);
    root->ResetFlag();

    t->OpenTransaction();
    root->OrderTree();
    TarvelNode* first = root->ScanChildren(nullptr);
    EXPECT_STREQ(first->GetName().CastToCharPtr(), "n0000001");
    EXPECT_TRUE(RingIsSound(root));
    t->CloseTransaction(1);

    {
        DiscardStdout quiet;
        root->Print(nullptr, 2);
    }
    EXPECT_EQ(root->Delete(), 0);
}

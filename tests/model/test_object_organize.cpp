// OrganizeObjectHierachy: each mode bit on one small tree, moves that would
// put a node under its own descendant, and the working areas it leaves.

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_domain_support.h"

using namespace domain_test;

namespace
{

class OrganizeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        set = new TarvelSet();
        set->SetName("S");
    }
    void TearDown() override { set->Delete(); }

    TarvelObject* Make(const char* name, TarvelNode::TarvelObjectType type, TarvelNode* father = nullptr)
    {
        TarvelObject* object = new TarvelObject(father ? father : set);
        object->SetName(name);
        object->SetObjectType(type);
        return object;
    }

    // 1 when no node of the subtree of node keeps a working-area pointer.
    static int AllAreasClear(const TarvelNode* node)
    {
        int depth = 0;
        for (TarvelBasicNode* n = node->ScanTree(nullptr, depth); n; n = node->ScanTree(n, depth))
            if (n->GetNodeWorkingArea())
                return 0;
        return 1;
    }

    TarvelSet* set = nullptr;
};

}  // namespace

TEST_F(OrganizeTest, EachModeBit)
{
    struct Row
    {
        int mode;
        const char* shape;
    };
    // A and B are instances, B owned by A; C is an entity owned by A and an
    // instance of D; D is an entity; E is an instance of D (without owner).
    const Row rows[] = {
        {0x0, "S(A B C D E)"},
        {0x1, "S(A(B) C D E)"},
        {0x2, "S(A B C E(D))"},
        {0x4, "S(A(C) B D E)"},
        {0x8, "S(A B C(D) E)"},
        // With 0x1 the to rule is never tried for instances, even without
        // an owner (E); with 0x4 likewise for entities (D).
        {0x3, "S(A(B) C D E)"},
        {0xC, "S(A(C) B D E)"},
        {0xF, "S(A(C B) D E)"},
        // E takes D first, then C takes it from E.
        {0xA, "S(A B C(D) E)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        TearDown();
        SetUp();
        TarvelObject* a = Make("A", TarvelNode::Instance);
        TarvelObject* b = Make("B", TarvelNode::Instance);
        TarvelObject* c = Make("C", TarvelNode::Entity);
        TarvelObject* d = Make("D", TarvelNode::Entity);
        TarvelObject* e = Make("E", TarvelNode::Instance);
        b->SetFromObject(a);
        c->SetFromObject(a);
        c->SetToObject(d);
        e->SetToObject(d);
        EXPECT_EQ(TarvelObject::OrganizeObjectHierachy(set, row.mode), QEL_S_OK);
        EXPECT_EQ(Shape(set), row.shape);
        EXPECT_TRUE(AllAreasClear(set));
    }
}

TEST_F(OrganizeTest, MovesAreSetModifications)
{
    TarvelObject* a = Make("A", TarvelNode::Instance);
    TarvelObject* b = Make("B", TarvelNode::Relation);
    TarvelObject* c = Make("C", TarvelNode::Instance);
    b->SetFromObject(a);
    set->OpenTransaction();
    EXPECT_EQ(TarvelObject::OrganizeObjectHierachy(set, 0x4), QEL_S_OK);
    EXPECT_EQ(Shape(set), "S(A(B) C)");
    EXPECT_EQ(EventsOf(b), 8);
    EXPECT_EQ(EventsOf(c), 0);
    set->CloseTransaction(0);
}

TEST_F(OrganizeTest, MovesUnderOwnDescendantsAreSkipped)
{
    // Q moves last in the chain; X's owner Z lies inside X's subtree and
    // Z's instance model X is its own ancestor: neither move is made and
    // the walk goes on to Q.
    TarvelObject* q = Make("Q", TarvelNode::Port);
    TarvelObject* x = Make("X", TarvelNode::Port);
    TarvelObject* y = Make("Y", TarvelNode::Port, x);
    TarvelObject* z = Make("Z", TarvelNode::Port, y);
    TarvelObject* p = Make("P", TarvelNode::Port);
    q->SetFromObject(p);
    x->SetFromObject(z);
    z->SetToObject(x);
    EXPECT_EQ(TarvelObject::OrganizeObjectHierachy(set, 0x1), QEL_S_OK);
    EXPECT_EQ(Shape(set), "S(X(Y(Z)) P(Q))");
    EXPECT_TRUE(AllAreasClear(set));

    q->SetFromObject(nullptr);
    x->SetFromObject(nullptr);
    TarvelObject* r = Make("R", TarvelNode::Port);
    r->SetToObject(p);  // P moves under R, then Z's move is refused
    EXPECT_EQ(TarvelObject::OrganizeObjectHierachy(set, 0x2), QEL_S_OK);
    EXPECT_EQ(Shape(set), "S(X(Y(Z)) R(P(Q)))");
    EXPECT_TRUE(AllAreasClear(set));
}

TEST_F(OrganizeTest, ObjectsLeavingTheSubtreeKeepNoChainPointer)
{
    TarvelSet* outside = new TarvelSet(set);
    outside->SetName("O");
    TarvelSet* inner = new TarvelSet(set);
    inner->SetName("I");
    TarvelObject* owner = Make("Owner", TarvelNode::Port, outside);
    TarvelObject* first = Make("First", TarvelNode::Port, inner);
    TarvelObject* second = Make("Second", TarvelNode::Port, inner);
    // Second, chained to First, is the one that leaves.
    second->SetFromObject(owner);
    EXPECT_EQ(TarvelObject::OrganizeObjectHierachy(inner, 0x1), QEL_S_OK);
    EXPECT_EQ(Shape(set), "S(O(Owner(Second)) I(First))");
    EXPECT_EQ(first->GetNodeWorkingArea(), nullptr);
    EXPECT_EQ(second->GetNodeWorkingArea(), nullptr);
}

TEST_F(OrganizeTest, NullRootIsRefused)
{
    EXPECT_EQ(TarvelObject::OrganizeObjectHierachy(nullptr, 0xF), QEL_E_FAIL);
}

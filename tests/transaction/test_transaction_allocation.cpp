// The node tree and its transaction when memory cannot be had: a lost
// operation record and a named node without a transaction of its own.

#include "TarvelTreeCheck.h"

#include <TarvelModel/QelResult.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace
{
// The next gFailCount non-throwing allocations of exactly gFailSize bytes
// answer null. Off by default, so that the other tests of this program see
// the standard allocation.
std::size_t gFailSize = 0;
int gFailCount = 0;

void FailNext(std::size_t size)
{
    gFailSize = size;
    gFailCount = 1;
}

// The size of one operation record (order, events, node).
const std::size_t cRecordSize = 2 * sizeof(int) + sizeof(void*);

int gDestroyed = 0;

class Counted : public TarvelNode
{
public:
    Counted(const char* name, TarvelBasicNode* father) : TarvelNode(2, father) { SetName(name); }
    ~Counted() override { ++gDestroyed; }
};
} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gFailCount > 0 && size == gFailSize)
    {
        --gFailCount;
        return nullptr;
    }
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (gFailCount > 0 && size == gFailSize)
    {
        --gFailCount;
        return nullptr;
    }
    try
    {
        return ::operator new[](size);
    }
    catch (...)
    {
        return nullptr;
    }
}

TEST(TransactionAllocation, ALostDeletionRecordDestroysTheNodeAtOnce)
{
    gDestroyed = 0;
    TarvelTransaction* t = new TarvelTransaction();
    TarvelNode* root = new TarvelNode(2, t);
    Counted* old = new Counted("Old", root);
    t->OpenTransaction();
    FailNext(cRecordSize);
    EXPECT_EQ(old->Delete(), 1);
    EXPECT_EQ(gFailCount, 0); // the record was asked for and refused
    EXPECT_EQ(gDestroyed, 1);
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), 1);

    // A lost record of another kind changes nothing else.
    FailNext(cRecordSize);
    EXPECT_EQ(t->RegisterTransactionEvent(4, root), QEL_E_FAIL);
    it.Init();
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), 1);
    EXPECT_EQ(t->CloseTransaction(1), 0);
    EXPECT_TRUE(TreeIsSound(t));
    t->Delete();
}

TEST(TransactionAllocation, ANamedNodeWithoutItsNewTransactionStaysFree)
{
    FailNext(sizeof(TarvelTransaction));
    TarvelNode* n = new TarvelNode();
    EXPECT_EQ(gFailCount, 0);
    EXPECT_EQ(n->GetAllFather(), nullptr);
    EXPECT_EQ(n->GetCurrentTransaction(), nullptr);
    EXPECT_EQ(n->GetNumberOfNodesInSession(), -1);
    // A child made later stays its child: the tree gets its transaction then.
    TarvelNode* child = new TarvelNode(2, n);
    EXPECT_EQ(child->GetAllFather(), n);
    EXPECT_NE(child->GetCurrentTransaction(), nullptr);
    EXPECT_EQ(n->GetCurrentTransaction(), child->GetCurrentTransaction());
    EXPECT_EQ(n->GetNumberOfNodesInSession(), 2);
    EXPECT_EQ(n->Delete(), 0);   // the transaction goes with its last nodes
}

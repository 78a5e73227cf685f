// Instance ids at the end of the counter: after a report that holds the
// largest ids, new nodes take ids that no node of the tree holds.

#include "test_load_support.h"

#include <climits>
#include <set>

using namespace loadtest;

namespace
{

// Every named node's id in node's tree, with the number of nodes that carry
// no id; false when two nodes carry the same id.
bool UniqueIds(TarvelBasicNode* root, std::set<int>& ids, int& without)
{
    without = 0;
    int depth = 0;
    TarvelBasicNode* top = root->GetRoot();
    for (TarvelBasicNode* n = top->ScanTree(nullptr, depth); n; n = top->ScanTree(n, depth))
    {
        if (!n->IsOfType(TarvelBasicNode::NodeCode))
            continue;
        const int id = IdOf(n);
        if (id < 1)
            ++without;
        else if (!ids.insert(id).second)
            return false;
    }
    return true;
}

} // namespace

TEST(IdExhaustion, NodesCreatedAfterTheLargestIdsTakeFreeOnes)
{
    const struct
    {
        const char* Name;
        const char* Body;
    } cases[] = {
        {"largest id", "<Node><Object Id=\"2147483646\" Name=\"Last\"/></Node>"},
        {"largest ids and small ones", "<Node><Object Id=\"2147483645\" Name=\"A\"/><Object Id=\"2147483646\" Name=\"B\"/>"
                                       "<Object Id=\"3\" Name=\"C\"/><Object Id=\"5\" Name=\"D\"/></Node>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Folder folder;
        TarvelNode* root = FreshRoot();
        ASSERT_EQ(0, LoadText(folder, root, Doc(c.Body)));
        for (int i = 0; i < 20; ++i)
        {
            TarvelNode* node = new TarvelNode(2, root);
            EXPECT_GE(IdOf(node), 1);
            EXPECT_LT(IdOf(node), INT_MAX);
        }
        std::set<int> ids;
        int without = 0;
        EXPECT_TRUE(UniqueIds(root, ids, without));
        EXPECT_EQ(0, without);
        root->Delete();
    }
}

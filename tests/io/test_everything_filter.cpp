// TarvelBasicNode::EverythingFilter keeps every node a tree can hold:
// generated trees with every node class, hidden, inactive and private
// nodes, unset metrics and objects without notifications come back whole
// from a report saved with it, in both formats.

#include "test_load_generator.h"
#include "test_load_support.h"

using namespace loadtest;

namespace
{
int NodesBelow(TarvelBasicNode* node)
{
    int count = 0;
    int depth = 0;
    for (TarvelBasicNode* n = node->ScanTree(nullptr, depth); n; n = node->ScanTree(n, depth))
        ++count;
    return count;
}
} // namespace

TEST(EverythingFilter, AReportSavedWithItHoldsTheWholeTree)
{
    TarvelBasicNode::SetOptions(0);
    Folder folder;
    for (unsigned seed = 1; seed <= 30; ++seed)
        for (int format : {TarvelBasicNode::XmlFormat, TarvelBasicNode::JsonFormat})
        {
            TarvelNode* tree = TreeGenerator(seed).Build();
            const std::string path = folder.File(format == TarvelBasicNode::JsonFormat ? "all.json" : "all.xml");
            ASSERT_EQ(tree->SaveStreamAsFile(QelUnicodeString(path.c_str()), TarvelBasicNode::EverythingFilter,
                                             QelUnicodeString(), format),
                      0);
            TarvelNode* loaded = FreshRoot();
            ASSERT_EQ(loaded->LoadFromFile(QelUnicodeString(path.c_str()), 1), 0) << "seed " << seed;
            EXPECT_EQ(Picture(loaded), Picture(tree)) << "seed " << seed << " format " << format;
            EXPECT_EQ(NodesBelow(loaded), NodesBelow(tree)) << "seed " << seed << " format " << format;
            loaded->Delete();
            tree->Delete();
        }
}

// The facade's listing of the model: one line per named node in pre-order,
// behind a prefix that shows the node's depth.

#include "test_service_support.h"

#include <string>
#include <vector>

namespace
{
using Service = TarvelReportService;

class ModelDumpTest : public ServiceTest
{
};

// The one-line print of node behind prefix, as the listing shows it.
std::string Line(const TarvelNode* node, const std::string& prefix)
{
    return Captured([&] { node->_print(prefix.c_str(), nullptr, 1); }) + "\n";
}
} // namespace

TEST_F(ModelDumpTest, PrefixesByDepth)
{
    ASSERT_EQ(Service::InitTarvelModel(), 0);
    TarvelNode* root = Service::_xTarvelModelRoot;
    // A chain of 13 named nodes below the root, and an unnamed node that the
    // listing leaves out.
    std::vector<TarvelNode*> chain{root};
    for (int depth = 1; depth <= 13; ++depth)
    {
        TarvelNode* n = new TarvelNode(2, chain.back());
        n->SetName(("D" + std::to_string(depth)).c_str());
        chain.push_back(n);
    }
    new TarvelBasicNode(chain[3]);
    TarvelNode* sibling = new TarvelNode(2, root);
    sibling->SetName("Sibling");

    const std::string dashes22(22, '-'), dashes24(24, '-');
    std::vector<std::string> prefixes(14);
    prefixes[0] = "";
    prefixes[1] = "+-->";
    prefixes[2] = "+---->";
    for (int depth = 3; depth <= 11; ++depth)
        prefixes[depth] = "+" + std::string(2 * depth, '-') + ">";
    ASSERT_EQ(prefixes[11], "+" + dashes22 + ">");
    prefixes[12] = "+" + dashes24 + "(12) >";
    prefixes[13] = "+" + dashes24 + "(13) >";

    std::string expected;
    for (int depth = 0; depth <= 13; ++depth)
        expected += Line(chain[depth], prefixes[depth]);
    expected += Line(sibling, prefixes[1]);

    long result = 0;
    EXPECT_EQ(Captured([&] { result = Service::DumpTarvelModel(); }), expected);
    EXPECT_EQ(result, 0);

    // The root has no prefix at all: its line starts with its own form.
    EXPECT_EQ(expected.substr(0, 2), " (");
}

TEST_F(ModelDumpTest, ModelOfOneExecution)
{
    TarvelExecution* e = ModelWithExecution();
    TarvelObject* o = nullptr;
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "0A", o, nullptr), 0);
    TraceOn();
    std::string out = Captured([] { Service::DumpTarvelModel(); });
    TraceOff();
    std::string expected = "Tarvel_XML: Start TarvelReportService::DumpTarvelModel()\n";
    expected += Line(Service::_xTarvelModelRoot, "");
    expected += Line(e, "+-->");
    expected += Line(Service::_xObjectSet, "+---->");
    expected += Line(o, "+------>");
    expected += Line(Service::_xDefaultDataSource, "+---->");
    EXPECT_EQ(out, expected);
}

TEST_F(ModelDumpTest, WithoutModel)
{
    long result = 0;
    EXPECT_EQ(Captured([&] { result = Service::DumpTarvelModel(); }), "");
    EXPECT_EQ(result, 1);
}

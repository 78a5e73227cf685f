// Loading JSON reports: the same trees as from XML (round trips over the
// generated trees), the choice of the reader by the first byte, reports
// written before "classRef", and hostile JSON, each with its named result.

#include "test_load_generator.h"
#include "test_load_support.h"

#include <zlib.h>

using namespace loadtest;

namespace
{
const int cJsonFormat = 2;
const int cMasks[] = {127, 127 | 0x100, 2 | 4 | 8 | 16 | 64, 1 | 2 | 4 | 16 | 64 | 0x100};

std::string SaveJson(const Folder& folder, TarvelBasicNode* node, int filter, const std::string& name)
{
    std::string path = folder.File(name);
    if (node->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), cJsonFormat) != 0)
        return std::string();
    return ReadFile(path);
}

// Loads text from a file; LoadFromFile's answer, and its message.
int LoadJson(const Folder& folder, TarvelNode* target, const std::string& text, std::string* message = nullptr)
{
    static int counter = 0;
    const std::string path = folder.Write("doc" + std::to_string(++counter) + ".json", text);
    QelUnicodeString why;
    const int result = target->LoadFromFile(QelUnicodeString(path.c_str()), 1, why);
    if (message)
        *message = why.CastToCharPtr();
    return result;
}

class LoadJsonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TarvelBasicNode::SetOptions(0);
        root = FreshRoot();
    }
    void TearDown() override { root->Delete(); }
    int Load(const std::string& text, std::string* message = nullptr) { return LoadJson(folder, root, text, message); }

    Folder folder;
    TarvelNode* root = nullptr;
};

TEST_F(LoadJsonTest, GeneratedTreesRoundTripThroughJson)
{
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        TarvelNode* tree = TreeGenerator(seed).Build();
        for (int mask : cMasks)
        {
            const std::string json = SaveJson(folder, tree, mask, "first.json");
            const std::string xml = SaveText(folder, tree, mask, "first.xml");
            ASSERT_FALSE(json.empty()) << "seed " << seed << " mask " << mask;
            TarvelNode* loaded = FreshRoot();
            std::string message;
            ASSERT_EQ(0, LoadJson(folder, loaded, json, &message)) << "seed " << seed << " mask " << mask << ": " << message;
            EXPECT_EQ(1, TopLevelCount(loaded)) << "seed " << seed << " mask " << mask;
            const std::string again = SaveJson(folder, loaded, mask, "second.json");
            const std::string asXml = SaveText(folder, loaded, mask, "second.xml");
            EXPECT_EQ(json, again) << "seed " << seed << " mask " << mask;
            EXPECT_EQ(xml, asXml) << "seed " << seed << " mask " << mask;
            loaded->Delete();
            if (json != again || xml != asXml)
                break;
        }
        tree->Delete();
    }
}

// The example tree of the report documentation in its JSON form.
const std::string cExampleJson =
    "{\"class\":\"Node\",\"Id\":1,\"Name\":\"Root\",\"children\":\r"
    "[{\"class\":\"Execution\",\"Id\":2,\"Name\":\"Import\",\"version\":\"0.1\",\"status\":\"Succeeded\",\"children\":\r"
    "[{\"class\":\"Set\",\"Id\":3,\"Name\":\"ObjectSet\",\"children\":\r"
    "[{\"class\":\"Object\",\"Id\":6,\"Name\":\"Part\",\"Oid\":\"00AB\",\"classRef\":\"5\",\"prop\":\"Publish \","
    "\"type\":\"Reference\",\"children\":\r"
    "[{\"class\":\"Attribute\",\"Id\":7,\"Name\":\"Weight\",\"type\":\"float\",\"isSet\":true,\"value\":\"2.5\"}\r"
    ",{\"class\":\"Notification\",\"Id\":8,\"Name\":\"W001\",\"Sev\":\"Warning\",\"msg\":\"Weight rounded\"}\r"
    "]\r}]\r},{\"class\":\"DataSource\",\"Id\":4,\"Name\":\"DefaultDataSource\",\"type\":\"Rendal\",\"children\":\r"
    "[{\"class\":\"ClassObject\",\"Id\":5,\"Name\":\"Part\",\"type\":\"Reference\"}\r"
    "]\r},{\"class\":\"Metric\",\"Id\":9,\"Name\":\"Duration\",\"type\":\"integer\",\"isSet\":true,\"value\":\"12\"}\r"
    "]\r}]\r}";

TEST_F(LoadJsonTest, TheExampleLoadsAndSavesToTheSameText)
{
    ASSERT_EQ(0, Load(cExampleJson));
    EXPECT_EQ(cExampleJson, SaveJson(folder, root, 30, "again.json"));
    TarvelObject* part = static_cast<TarvelObject*>(Find(root, "Part"));
    ASSERT_NE(nullptr, part);
    ASSERT_NE(nullptr, part->GetObjectClass());
    EXPECT_EQ(5, IdOf(part->GetObjectClass()));
}

TEST_F(LoadJsonTest, ReportsWrittenBeforeClassRefKeepTheirClassLinks)
{
    // Then the class link of objects and attributes was a second "class".
    std::string old = cExampleJson;
    old.replace(old.find("\"classRef\""), 10, "\"class\"");
    ASSERT_EQ(0, Load(old));
    EXPECT_EQ(cExampleJson, SaveJson(folder, root, 30, "again.json"));
    root->RemoveAllChildren();

    ASSERT_EQ(0, Load("{\"class\":\"Node\",\"children\":[{\"class\":\"ClassAttr\",\"Id\":2,\"Name\":\"W\"},"
                      "{\"class\":\"Attribute\",\"Id\":3,\"Name\":\"Weight\",\"class\":\"2\"}]}"));
    TarvelAttribute* attribute = static_cast<TarvelAttribute*>(Find(root, "Weight"));
    ASSERT_NE(nullptr, attribute);
    EXPECT_EQ(Find(root, "W"), attribute->GetAttributeClass());
}

TEST_F(LoadJsonTest, MultiValuedMetricsTakeTheirPositionsInOrder)
{
    // null is an empty position; "local" is paired with "value" by position.
    ASSERT_EQ(0, Load("{\"class\":\"Node\",\"children\":[{\"class\":\"Metric\",\"Name\":\"M\",\"type\":\"integer\","
                      "\"isSet\":true,\"value\":[12,null,-5],\"children\":[{\"class\":\"Node\",\"Name\":\"In\"}]},"
                      "{\"class\":\"Metric\",\"Name\":\"F\",\"type\":\"float\",\"isSet\":true,\"value\":[1e+06,0.25]},"
                      "{\"class\":\"Metric\",\"Name\":\"B\",\"type\":\"boolean\",\"isSet\":true,\"value\":[true,false]}"
                      "]}"));
    TarvelBasicMetric* metric = static_cast<TarvelBasicMetric*>(Find(root, "M"));
    ASSERT_NE(nullptr, metric);
    ASSERT_EQ(3, metric->GetNumberOfValues());
    EXPECT_EQ("Node:Root(Metric:M(Node:In),Metric:F,Metric:B)", Picture(root));
    const std::string xml = SaveText(folder, root, 30, "metrics.xml");
    EXPECT_NE(std::string::npos, xml.find("<value value=\"12\"/>\n<value/>\n<value value=\"-5\"/>\n"
                                          "<Node Id=\"3\" Name=\"In\"/>"))
        << xml;
    EXPECT_NE(std::string::npos, xml.find("<value value=\"1e+06\"/>\n<value value=\"0.25\"/>")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<value value=\"T\"/>\n<value value=\"F\"/>")) << xml;
}

TEST_F(LoadJsonTest, TheFirstByteChoosesTheReader)
{
    struct Row
    {
        const char* what;
        std::string text;
        int result;
        const char* message;   // part of the message; "" for none
    } rows[] = {
        {"JSON after white space", " \r\n\t{\"class\":\"Node\",\"Name\":\"J\"}", 0, ""},
        {"XML after white space", "\n <Node Name=\"X\"/>", 0, ""},
        {"XML after a byte order mark", "\xEF\xBB\xBF<Node Name=\"B\"/>", 0, ""},
        {"empty file", "", 1, "byte 0: an empty file is not a report"},
        {"white space alone", "  \n ", 1, "byte 4: an empty file is not a report"},
        {"text", "  report", 1, "byte 2: not a report"},
        {"array at the top", "[{\"class\":\"Node\"}]", 1, "byte 0: not a report"},
        {"XML fault", "<Node>\n<Set></Node>", 1, "line 2, column 8"},
    };
    for (const Row& row : rows)
    {
        std::string message;
        EXPECT_EQ(row.result, Load(row.text, &message)) << row.what;
        EXPECT_NE(std::string::npos, message.find(row.message)) << row.what << ": " << message;
        EXPECT_EQ(row.result == 0, message.empty()) << row.what;
        EXPECT_EQ(1, TopLevelCount(root)) << row.what;
    }
    EXPECT_EQ(QelUnicodeString("B"), root->GetName());
}
}

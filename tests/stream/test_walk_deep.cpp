// A chain one million nodes deep saved as XML and as JSON: the walk costs
// no call stack per level, and the report is exactly what a recursive walk
// writes.

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "test_walk_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const int cDepth = 1000000;

// The report a recursive walk writes for the chain: node k (id k) holds
// node k + 1; the last one is empty.
std::string ExpectedXml(int depth)
{
    std::string text = TarvelStreamBuffer::cXmlUtf8Header.UTF8() + "<!-- " + TarvelStreamBuffer::usCopyRight.UTF8() +
                       " -->\n";
    for (int id = 1; id < depth; ++id)
        text += "<Node Id=\"" + std::to_string(id) + "\">\n";
    text += "<Node Id=\"" + std::to_string(depth) + "\"/>\n";
    for (int id = 1; id < depth; ++id)
        text += "</Node>\n";
    return text;
}

std::string ExpectedJson(int depth)
{
    std::string text;
    for (int id = 1; id < depth; ++id)
        text += "{\"class\":\"Node\",\"Id\":" + std::to_string(id) + ",\"children\":\r[";
    text += "{\"class\":\"Node\",\"Id\":" + std::to_string(depth) + "}\r";
    for (int id = 1; id < depth; ++id)
        text += "]\r}";
    return text;
}

TarvelNode* Chain(int depth)
{
    TarvelNode* root = new TarvelNode(2, nullptr);
    TarvelNode* leaf = root;
    for (int i = 1; i < depth; ++i)
        leaf = new TarvelNode(2, leaf);
    return root;
}

} // namespace

TEST(DeepWalk, AChainOfOneMillionNodesAsXmlAndJson)
{
    TarvelTest::ScratchDirectory directory;
    TarvelNode* root = Chain(cDepth);
    const std::string xmlFile = directory.File("deep.xml");
    const std::string jsonFile = directory.File("deep.json");
    EXPECT_EQ(0, root->SaveStreamAsFile(QelUnicodeString(xmlFile.c_str()), 0, QelUnicodeString(), 1));
    EXPECT_EQ(0, root->SaveStreamAsFile(QelUnicodeString(jsonFile.c_str()), 0, QelUnicodeString(), 2));
    root->Delete();

    const std::string xml = TarvelTest::ReadFile(xmlFile);
    EXPECT_TRUE(xml == ExpectedXml(cDepth)) << "XML of " << xml.size() << " bytes differs";
    const std::string json = TarvelTest::ReadFile(jsonFile);
    EXPECT_TRUE(json == ExpectedJson(cDepth)) << "JSON of " << json.size() << " bytes differs";
}

TEST(DeepWalk, ExpectedTextsOfAShortChainAreWhatAParserReads)
{
    // The expected texts above, checked on a chain short enough for the
    // recursive parsers of python3 and expat's tests.
    TarvelNode* root = Chain(200);
    TarvelTest::MemoryXml xml;
    TarvelTest::MemoryJson json;
    EXPECT_EQ(0, xml.AddHeader() + root->PutToStream(xml, 0));
    EXPECT_EQ(0, root->PutToStream(json, 0));
    root->Delete();
    EXPECT_EQ(ExpectedXml(200), xml.Text());
    EXPECT_EQ(ExpectedJson(200), json.Text());
    EXPECT_TRUE(TarvelTest::ReadXml(xml.Text()).WellFormed);
    EXPECT_JSON_TOOL_ACCEPTS(json.Text());
}

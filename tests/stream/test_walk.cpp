// The walk that puts a tree to a writer: element forms, the status-flag
// filters, the attributes common to every node, private nodes as encoded
// blocks, and a walk whose writer refuses text.

#include <TarvelModel/QelFile.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>

#include "test_walk_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Root(1) holding a(2) and b(3), b holding c(4).
struct SmallTree
{
    SmallTree()
    {
        root = Named("Root", nullptr);
        a = Named("a", root);
        b = Named("b", root);
        c = Named("c", b);
    }
    ~SmallTree() { root->Delete(); }
    TarvelNode* root;
    TarvelNode* a;
    TarvelNode* b;
    TarvelNode* c;
};

std::string Xml(TarvelBasicNode* node, int mask)
{
    MemoryXml writer;
    EXPECT_EQ(0, node->PutToStream(writer, mask));
    return writer.Text();
}

std::string Json(TarvelBasicNode* node, int mask)
{
    MemoryJson writer;
    EXPECT_EQ(0, node->PutToStream(writer, mask));
    return writer.Text();
}

// The "value" of the first "Data" element of an XML text, entities resolved
// the way the writer escapes base64 (it never needs any).
std::string BlockValue(const std::string& xml)
{
    const std::string start = "<Data encoding=\"1\" value=\"";
    const std::size_t at = xml.find(start);
    if (at == std::string::npos)
        return std::string();
    const std::size_t from = at + start.size();
    return xml.substr(from, xml.find('"', from) - from);
}

std::string Decoded(const std::string& block)
{
    U text(block.c_str());
    EXPECT_EQ(0, TarvelStreamBuffer::DecodeStream(TarvelStreamBuffer::cCompressedBase64, text));
    return text.UTF8();
}

} // namespace

TEST(Walk, EmptyAndChildrenFormsInXmlAndJson)
{
    SmallTree t;
    EXPECT_EQ("<Node Id=\"1\" Name=\"Root\">\n"
              "<Node Id=\"2\" Name=\"a\"/>\n"
              "<Node Id=\"3\" Name=\"b\">\n"
              "<Node Id=\"4\" Name=\"c\"/>\n"
              "</Node>\n"
              "</Node>\n",
              Xml(t.root, 0));
    const std::string json = Json(t.root, 0);
    EXPECT_EQ("{\"class\":\"Node\",\"Id\":1,\"Name\":\"Root\",\"children\":\r"
              "[{\"class\":\"Node\",\"Id\":2,\"Name\":\"a\"}\r"
              ",{\"class\":\"Node\",\"Id\":3,\"Name\":\"b\",\"children\":\r"
              "[{\"class\":\"Node\",\"Id\":4,\"Name\":\"c\"}\r"
              "]\r"
              "}]\r"
              "}",
              json);
    EXPECT_JSON_TOOL_ACCEPTS(json);
}

TEST(Walk, CommonAttributesInTheirOrder)
{
    TarvelNode* root = Named("Root", nullptr);
    TarvelNode* flagged = Named("f", root);
    flagged->SetLockStatus(1);
    flagged->SetHideStatus(1);
    flagged->SetSensitiveStatus(1);
    flagged->SetInactiveStatus(1);
    flagged->SetPrivate(1);
    TarvelNode* unnamed = new TarvelNode(2, root);
    TarvelBasicNode* basic = new TarvelBasicNode(root);
    basic->SetSensitiveStatus(1);
    // Private nodes in clear (0x100) so that their attributes show.
    EXPECT_EQ("<Node Id=\"1\" Name=\"Root\">\n"
              "<Node Id=\"2\" Name=\"f\" isLocked=\"T\" Hidden=\"T\" Sensitive=\"T\" Inactive=\"T\" Private=\"T\"/>\n"
              "<Node Id=\"3\"/>\n"
              "<Node Sensitive=\"T\"/>\n"
              "</Node>\n",
              Xml(root, 64 | 0x100));
    const std::string json = Json(root, 64 | 0x100);
    EXPECT_NE(std::string::npos, json.find("\"isLocked\":true,\"Hidden\":true,\"Sensitive\":true,\"Inactive\":true,"
                                           "\"Private\":true}"));
    EXPECT_JSON_TOOL_ACCEPTS(json);
    (void)unnamed;
    root->Delete();
}

TEST(Walk, StatusFlagFilters)
{
    // Each row: mask, and the names written (c lies below b).
    struct Row
    {
        int Mask;
        const char* Flag;
        std::vector<std::string> Present;
        std::vector<std::string> Absent;
    };
    const std::vector<Row> rows = {
        {0, "hidden", {"a", "b", "c"}, {}},
        {0x40000, "hidden", {"a"}, {"b", "c"}},
        {0, "inactive", {"a", "b", "c"}, {}},
        {0x80000, "inactive", {"a"}, {"b", "c"}},
        {0, "private", {"a"}, {"b", "c"}},
        {64 | 0x100, "private", {"a", "b", "c"}, {}},
    };
    for (const Row& row : rows)
    {
        SmallTree t;
        const std::string flag = row.Flag;
        if (flag == "hidden")
            t.b->SetHideStatus(1);
        else if (flag == "inactive")
            t.b->SetInactiveStatus(1);
        else
            t.b->SetPrivate(1);
        const std::string xml = Xml(t.root, row.Mask);
        for (const std::string& name : row.Present)
            EXPECT_NE(std::string::npos, xml.find("Name=\"" + name + "\"")) << row.Mask << " " << flag << " " << name;
        for (const std::string& name : row.Absent)
            EXPECT_EQ(std::string::npos, xml.find("Name=\"" + name + "\"")) << row.Mask << " " << flag << " " << name;
    }
}

TEST(Walk, AChildThatIsWrittenDecidesTheForm)
{
    SmallTree t;
    t.a->SetHideStatus(1);
    t.c->SetHideStatus(1);
    // b's only child is left out: b is an empty element; Root keeps the
    // children form for b.
    EXPECT_EQ("<Node Id=\"1\" Name=\"Root\">\n"
              "<Node Id=\"3\" Name=\"b\"/>\n"
              "</Node>\n",
              Xml(t.root, 0x40000));
    t.b->SetHideStatus(1);
    EXPECT_EQ("<Node Id=\"1\" Name=\"Root\"/>\n", Xml(t.root, 0x40000));
    // A node left out leaves nothing at all.
    EXPECT_EQ("", Xml(t.b, 0x40000));
}

TEST(Walk, PrivateNodesAsBlocks)
{
    SmallTree t;
    t.b->SetPrivate(1);
    t.c->SetPrivate(1);

    // In clear: what the block must hold.
    const std::string clear = Xml(t.b, 64 | 0x100);
    EXPECT_EQ("<Node Id=\"3\" Name=\"b\" Private=\"T\">\n"
              "<Node Id=\"4\" Name=\"c\" Private=\"T\"/>\n"
              "</Node>\n",
              clear);

    const std::string xml = Xml(t.root, 64);
    const std::string block = BlockValue(xml);
    ASSERT_FALSE(block.empty()) << xml;
    EXPECT_EQ("<Node Id=\"1\" Name=\"Root\">\n"
              "<Node Id=\"2\" Name=\"a\"/>\n"
              "<Data encoding=\"1\" value=\"" + block + "\"/>\n"
              "</Node>\n",
              xml);
    // c lies inside b's block: in clear there, never a block of its own.
    EXPECT_EQ(clear, Decoded(block));

    // Under a JSON writer the block is XML all the same.
    const std::string json = Json(t.root, 64);
    const std::string member = "{\"class\":\"Data\",\"encoding\":\"1\",\"value\":\"";
    const std::size_t at = json.find(member);
    ASSERT_NE(std::string::npos, at) << json;
    const std::size_t from = at + member.size();
    std::string jsonBlock = json.substr(from, json.find('"', from) - from);
    // The JSON writer escapes the solidus of base64 text.
    for (std::size_t p = jsonBlock.find("\\/"); p != std::string::npos; p = jsonBlock.find("\\/", p + 1))
        jsonBlock.erase(p, 1);
    EXPECT_EQ(clear, Decoded(jsonBlock));
    EXPECT_JSON_TOOL_ACCEPTS(json);

    // A writer that already collects a block takes private nodes in clear.
    TarvelXMLStream blockWriter(U(), TarvelStreamBuffer::cGrowMode | TarvelStreamBuffer::cEncodingBlock,
                                TarvelStreamBuffer::cReportBufferSize);
    EXPECT_EQ(0, t.b->PutToStream(blockWriter, 64));
    EXPECT_EQ(clear, TarvelTest::HeldText(blockWriter));
}

TEST(Walk, APrivateRootIsABlockOfItself)
{
    SmallTree t;
    t.root->SetPrivate(1);
    const std::string xml = Xml(t.root, 64);
    ASSERT_EQ(0u, xml.find("<Data encoding=\"1\" value=\""));
    EXPECT_EQ(Xml(t.root, 64 | 0x100), Decoded(BlockValue(xml)));
}

TEST(Walk, ARefusingWriterGivesANonzeroSumAndTheWalkGoesOn)
{
    SmallTree t;
    // No storage: every piece is refused.
    TarvelXMLStream refusing(U(), 1, 0);
    const int sum = t.root->PutToStream(refusing, 0);
    // Every call of the walk was made and refused: 4 nodes open, attribute
    // twice, close; 2 with children start and end them.
    EXPECT_GT(sum, 4 * 4);
}

TEST(Walk, ABasicNodeChildIsWritten)
{
    TarvelNode* root = Named("Root", nullptr);
    TarvelBasicNode* basic = new TarvelBasicNode(root);
    Named("below", basic);
    EXPECT_EQ("<Node Id=\"1\" Name=\"Root\">\n"
              "<Node>\n"
              "<Node Id=\"2\" Name=\"below\"/>\n"
              "</Node>\n"
              "</Node>\n",
              Xml(root, 0));
    root->Delete();
}

// The library's writers write most attributes straight into the buffer when
// they fit and fall back to the general append near the buffer's end: the
// report must come out the same whatever the buffer's size, escaping, long
// names and flush points included.
TEST(Walk, AReportIsTheSameWhateverTheBufferSize)
{
    TarvelTest::ExampleTree tree;
    for (int i = 1; i <= 40; ++i)
    {
        TarvelObject* object = new TarvelObject(tree.objectSet);
        std::string name(static_cast<std::size_t>(i), static_cast<char>('a' + i % 26));
        if (i % 7 == 0)
            name[static_cast<std::size_t>(i) / 2] = "<&\"'>"[i % 5];
        object->SetName(U(name.c_str()));
        object->SetOid(QelString(std::to_string(i * 7919).c_str()), 1);
        object->SetObjectClass(tree.objectClass, 0);
        TarvelAttribute* attribute = new TarvelAttribute(object);
        attribute->SetName(U("Weight"));
        attribute->SetValue(i * 0.75);
        if (i % 3 == 0)
            (new TarvelNotification(object))->SetNotification(8, U("W001"), U(("rounded " + name).c_str()));
    }
    const int mask = 2 | 4 | 8 | 16;
    MemoryXml xml;
    tree.root->PutToStream(xml, mask);
    MemoryJson json;
    tree.root->PutToStream(json, mask);

    TarvelTest::ScratchDirectory directory;
    for (const int size : {160, 257, 1000, 4093})
        for (const bool asJson : {false, true})
        {
            const std::string path = directory.File("report_" + std::to_string(size) + (asJson ? ".json" : ".xml"));
            unsigned int descriptor = 0;
            ASSERT_GE(QelFOpen(U(path.c_str()), "w+", descriptor), 0);
            {
                TarvelStreamBuffer* writer =
                    asJson ? static_cast<TarvelStreamBuffer*>(new TarvelJsonStream(
                                 descriptor, TarvelStreamBuffer::cReportOption | TarvelStreamBuffer::cLineBreaks, size))
                           : new TarvelXMLStream(descriptor, TarvelStreamBuffer::cReportOption, size);
                EXPECT_EQ(0, tree.root->PutToStream(*writer, mask));
                EXPECT_EQ(0, writer->Commit());
                delete writer;
            }
            QelFClose(descriptor);
            EXPECT_EQ(asJson ? json.Text() : xml.Text(), TarvelTest::ReadFile(path)) << "buffer of " << size;
        }
}

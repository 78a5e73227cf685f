// What a report holds must follow its mask and the nodes' status: the compact
// object form leaves out what the children form leaves out, a save that
// would write no root element fails and keeps the earlier file, and a private
// node that a save starts from loads back from its block.

#include "test_load_support.h"

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

using namespace loadtest;

namespace
{
// Saved and the writer choice further down test only for cJson and take any other value as XML, so
// a third format would need its own case in both places.
const int cXml = 1;
const int cJson = 2;

// Gives each test its own folder and puts the library's options back afterwards. The tests hold
// their trees by raw pointer and end them with Delete on the top node.
class StoredReports : public ::testing::Test
{
protected:
    // SetOptions is called on the class, not on a node, so the 1 set by the compact test would
    // carry over into later tests. Resetting here also covers a test that leaves early on a failed
    // ASSERT.
    void TearDown() override { TarvelBasicNode::SetOptions(0); }
    Folder folder;
};

// A null value skips SetValue altogether, which gives the attribute that was never set; an empty
// string would still be a set value. The attribute is not deleted here, since it hangs under the
// object.
TarvelAttribute* AddAttribute(TarvelNode* object, const char* name, const char* value)
{
    TarvelAttribute* attribute = new TarvelAttribute(object);
    attribute->SetName(name);
    if (value)
        attribute->SetValue(QelUnicodeString(value));
    return attribute;
}

// Answers the text of the report, or an empty string when the save fails.
std::string Saved(const Folder& folder, TarvelBasicNode* node, int mask, int format)
{
    const std::string path = folder.File(format == cJson ? "report.json" : "report.xml");
    // The same file name serves every mask, and a failed save keeps the earlier file. Without this
    // test of the result, the report of the previous row would be read and taken for the new one.
    if (node->SaveStreamAsFile(QelUnicodeString(path.c_str()), mask, QelUnicodeString(), format) != 0)
        return std::string();
    return ReadFile(path);
}

TEST_F(StoredReports, CompactFormWritesWhatTheChildrenFormWrites)
{
    TarvelNode* root = FreshRoot();
    TarvelObject* object = new TarvelObject(root);
    object->SetName("Part");
    AddAttribute(object, "Weight", "w-value");
    // Private and sensitive together: the value may appear in clear only when the mask has 2, 64
    // and 0x100, which the check on "secret-value" below works out for each row.
    TarvelAttribute* password = AddAttribute(object, "Password", "secret-value");
    password->SetPrivate(1);
    password->SetSensitiveStatus(1);
    AddAttribute(object, "Ghost", "ghost-value")->SetHideStatus(1);
    AddAttribute(object, "Idle", "idle-value")->SetInactiveStatus(1);
    AddAttribute(object, "Unset", nullptr);
    // Turns on the compact form, in which the checks below expect an attribute as a name and value
    // pair on the object's own element.
    TarvelBasicNode::SetOptions(1);

    // Which attributes the object's element carries; the private one is
    // never among them, and is in clear (as its own element) only with 0x100.
    const struct
    {
        // Bit 2 lets attributes out at all, 0x40000 drops hidden ones and 0x80000 inactive ones.
        // So 2 | 0x40000 keeps Weight and Idle but not Ghost, while 64 | 0x100 writes none of them
        // because bit 2 is missing.
        int mask;
        bool weight, ghost, idle;
    } rows[] = {{0, false, false, false},
                {2, true, true, true},
                {2 | 64, true, true, true},
                {2 | 64 | 0x100, true, true, true},
                {2 | 0x40000, true, false, true},
                {2 | 0x80000, true, true, false},
                {2 | 0x20000, true, true, true},
                {64 | 0x100, false, false, false}};
    for (const int format : {cXml, cJson})
        for (const auto& row : rows)
        {
            const std::string text = Saved(folder, root, row.mask, format);
            ASSERT_FALSE(text.empty());
            // Looks for name and value as one piece, " Weight=\"w-value\"" in XML and
            // "\"Weight\":\"w-value\"" in JSON. A value written in an element of its own therefore
            // does not count as carried by the object.
            auto carries = [&](const char* name, const char* value) {
                const std::string attribute = format == cJson ? "\"" + std::string(name) + "\":\"" + value + "\""
                                                              : " " + std::string(name) + "=\"" + value + "\"";
                return text.find(attribute) != std::string::npos;
            };
            SCOPED_TRACE("format " + std::to_string(format) + " mask " + std::to_string(row.mask) + "\n" + text);
            EXPECT_EQ(carries("Weight", "w-value"), row.weight);
            EXPECT_EQ(carries("Ghost", "ghost-value"), row.ghost);
            EXPECT_EQ(carries("Idle", "idle-value"), row.idle);
            EXPECT_FALSE(carries("Password", "secret-value"));
            // The three bits make 0x142. Mask 2 | 64 gives 0x42 and 64 | 0x100 gives 0x140, so
            // neither may show the value; only 2 | 64 | 0x100 does.
            EXPECT_EQ(text.find("secret-value") != std::string::npos, (row.mask & (2 | 64 | 0x100)) == (2 | 64 | 0x100));
            // Under bit 64 without 0x100 the private attribute is a block.
            EXPECT_EQ(text.find("Data") != std::string::npos, (row.mask & (2 | 64 | 0x100)) == (2 | 64));
            // An attribute without a value stays out under every mask of the table, also those
            // without 0x20000.
            EXPECT_EQ(text.find("Unset"), std::string::npos);
        }
    root->Delete();
}

// Each row's node is saved three ways: to a path with no file, over an earlier file, and into a
// writer that already has its header.
TEST_F(StoredReports, SaveWithoutRootElementFailsAndKeepsTheEarlierFile)
{
    // Whatever makes the filter leave out the node the save starts from (its
    // status, or its class without the filter bit that keeps it), no
    // document can be written: the save fails, no file is made and an
    // earlier one is kept, and a caller's writer holds what it held.
    const struct
    {
        const char* what;
        int mask;
        // A factory rather than a node, because the rows run once per format and the node is
        // deleted at the end of each turn.
        std::function<TarvelNode*()> make;
    } rows[] = {
        {"private", 2, [] {
             // Mask 2 lacks bit 64. With that bit a private top node would be written as a block,
             // as the last test of this file shows.
             TarvelNode* node = FreshRoot();
             node->SetPrivate(1);
             return node;
         }},
        {"hidden", 2 | 64 | 0x40000, [] {
             TarvelNode* node = FreshRoot();
             node->SetHideStatus(1);
             return node;
         }},
        {"inactive", 2 | 64 | 0x80000, [] {
             TarvelNode* node = FreshRoot();
             node->SetInactiveStatus(1);
             return node;
         }},
        {"an attribute without attributes", 127 & ~2, [] { return static_cast<TarvelNode*>(new TarvelAttribute()); }},
        {"a class without classes", 127 & ~4, [] { return static_cast<TarvelNode*>(new TarvelClassObject()); }},
        {"a data source without data sources", 127 & ~16,
         [] { return static_cast<TarvelNode*>(new TarvelDataSource()); }},
        {"an object without a notification", 127 | 0x10000, [] { return static_cast<TarvelNode*>(new TarvelObject()); }},
        {"a metric whose value is not set", 127 | 0x20000, [] { return static_cast<TarvelNode*>(new TarvelMetric()); }},
    };
    for (const int format : {cXml, cJson})
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.what) + ", format " + std::to_string(format));
            TarvelNode* root = row.make();
            // Gives the left-out node a child, so that the save must fail even though there is
            // something below it to write.
            new TarvelSet(root);
            Folder target;
            const std::string absent = target.File("report");
            // The literal does not fit an int and is unsigned, so it is cast to the negative
            // number, -2147467259, that the save returns.
            EXPECT_EQ(static_cast<int>(0x80004005),
                      root->SaveStreamAsFile(QelUnicodeString(absent.c_str()), row.mask, QelUnicodeString(), format));
            // Looks at the whole directory, so a leftover under another name would be noticed too.
            // It has to run before the earlier report is put there.
            EXPECT_TRUE(std::filesystem::is_empty(target.File("")));
            const std::string path = target.Write("earlier", "earlier report");
            EXPECT_EQ(static_cast<int>(0x80004005),
                      root->SaveStreamAsFile(QelUnicodeString(path.c_str()), row.mask, QelUnicodeString(), format));
            EXPECT_EQ("earlier report", ReadFile(path));
            // Exactly one entry: the earlier report, with no second file left beside it.
            EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(target.File("")),
                                       std::filesystem::directory_iterator()));

            TarvelXMLStream xml(QelUnicodeString(), TarvelStreamBuffer::cGrowMode, TarvelStreamBuffer::cReportBufferSize);
            TarvelJsonStream json(QelUnicodeString(), TarvelStreamBuffer::cGrowMode,
                                  TarvelStreamBuffer::cReportBufferSize);
            // The cast gives both arms of the conditional a common type; two different stream
            // classes would not compile here.
            TarvelStreamBuffer& writer = format == cJson ? static_cast<TarvelStreamBuffer&>(json) : xml;
            // The header goes in first, so the refused save meets a writer in use, and the length
            // taken next must not grow.
            ASSERT_EQ(0, writer.AddHeader());
            const char* bytes = nullptr;
            unsigned int before = 0, after = 0;
            writer.AccessToUTF8Buffer(bytes, before);
            EXPECT_EQ(static_cast<int>(0x80004005), root->SaveInStreamBuffer(writer, row.mask, QelUnicodeString()));
            writer.AccessToUTF8Buffer(bytes, after);
            EXPECT_EQ(before, after);
            root->Delete();
        }

    // The facade answers its failure and writes nothing either.
    ASSERT_EQ(QEL_S_OK, TarvelReportService::InitTarvelModel());
    // The model's root exists only after InitTarvelModel. Hidden, it is left out under 127 |
    // 0x40000 but kept under plain 127, so the second save to the same path shows that the filter
    // bit caused the failure.
    TarvelReportService::_xTarvelModelRoot->SetHideStatus(1);
    const std::string path = folder.File("facade.xml");
    EXPECT_EQ(QEL_E_FAIL, TarvelReportService::SaveReport(QelUnicodeString(path.c_str()), 127 | 0x40000, cXml));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(QEL_S_OK, TarvelReportService::SaveReport(QelUnicodeString(path.c_str()), 127, cXml));
    EXPECT_TRUE(std::filesystem::exists(path));
    TarvelReportService::CloseTarvelModel();
}

TEST_F(StoredReports, PrivateTopNodeLoadsBackFromItsBlock)
{
    // All three masks hold 2 and 64. The first two write the private node as a block, the third
    // adds 0x100 and writes it in clear, and each must load back to the same tree.
    for (const int mask : {2 | 64, 2 | 4 | 8 | 16 | 64, 2 | 64 | 0x100})
    {
        TarvelNode* root = FreshRoot();
        root->SetPrivate(1);
        TarvelSet* set = new TarvelSet(root);
        set->SetName("Inside");
        TarvelMetric* metric = new TarvelMetric(set);
        metric->SetName("Count");
        metric->SetValue(12);
        const std::string first = SaveText(folder, root, mask, "first.xml");
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.find("<Data") != std::string::npos, !(mask & 0x100)) << first;

        TarvelNode* loaded = FreshRoot();
        ASSERT_EQ(0, loaded->LoadFromFile(QelUnicodeString(folder.File("first.xml").c_str()), 1));
        EXPECT_TRUE(loaded->IsPrivate()) << mask;
        // The saved root becomes the loaded root itself; nested under it, the picture would begin
        // Node:Root(Node:Root.
        EXPECT_EQ("Node:Root(Set:Inside(Metric:Count))", Picture(loaded)) << mask;
        // Equal text on the second save shows that the private status and the metric's value
        // survived, which the picture alone does not show.
        EXPECT_EQ(first, SaveText(folder, loaded, mask, "second.xml")) << mask;
        EXPECT_EQ(1, TopLevelCount(loaded));
        loaded->Delete();
        root->Delete();
    }
}
}

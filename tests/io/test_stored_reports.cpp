// What a report holds must follow its mask and the nodes' status: the compact
// object form leaves out what the children form leaves out, a save that
// would write no root element fails and keeps the earlier file, and a private
// node that a save starts from loads back from its block.

#include "test_load_support.h"

#include <string>

using namespace loadtest;

namespace
{
// Checks which nodes reach a report under different masks and node states, in XML and JSON. Each
// test builds a tree, saves it and searches the text; the last one also loads the report into a
// fresh root and saves it again. The numbers here are passed to the save as its format. The
// compact form is switched on through a process-wide option, which the fixture resets after every
// test.
const int cXml = 1;
const int cJson = 2;

class StoredReports : public ::testing::Test
{
protected:
    // The option is static and would otherwise carry over into later tests. Resetting it here also
    // covers a test that leaves early through a failed assertion.
    void TearDown() override { TarvelBasicNode::SetOptions(0); }
    Folder folder;
};

// A null value leaves the attribute unset, which is different from setting an empty string. The
// attribute is returned so that the caller can still change its status.
TarvelAttribute* AddAttribute(TarvelNode* object, const char* name, const char* value)
{
    TarvelAttribute* attribute = new TarvelAttribute(object);
    attribute->SetName(name);
    if (value)
        attribute->SetValue(QelUnicodeString(value));
    return attribute;
}

// A failed save is reported as an empty string, so callers must check for that before searching
// the text. Each format has one file name, which the next save reuses.
std::string Saved(const Folder& folder, TarvelBasicNode* node, int mask, int format)
{
    const std::string path = folder.File(format == cJson ? "report.json" : "report.xml");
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
    TarvelAttribute* password = AddAttribute(object, "Password", "secret-value");
    password->SetPrivate(1);
    password->SetSensitiveStatus(1);
    AddAttribute(object, "Ghost", "ghost-value")->SetHideStatus(1);
    AddAttribute(object, "Idle", "idle-value")->SetInactiveStatus(1);
    AddAttribute(object, "Unset", nullptr);
    TarvelBasicNode::SetOptions(1);

    // Which attributes the object's element carries; the private one is
    // never among them, and is in clear (as its own element) only with 0x100.
    const struct
    {
        // Each row adds bits to the basic 2, without which no attribute is written at all. For
        // example, 2 | 0x40000 drops only the hidden Ghost and 2 | 0x80000 only the inactive Idle,
        // while 2 | 0x20000 drops neither. The last row shows that 64 and 0x100 write nothing
        // without 2.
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
            // Looks for the attribute in its compact form, with its own name as the key:
            // "Weight":"w-value" in JSON and Weight="w-value" in XML. An attribute written as its
            // own element has a different shape and doesn't match. The leading space in XML keeps
            // the end of a longer name from matching.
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
            // The secret appears in clear only if all three bits are set. With 2 | 64 one is
            // missing, and with 64 | 0x100 the basic 2 is missing, so in both cases the text must
            // not contain it.
            EXPECT_EQ(text.find("secret-value") != std::string::npos, (row.mask & (2 | 64 | 0x100)) == (2 | 64 | 0x100));
            // Under bit 64 without 0x100 the private attribute is a block.
            EXPECT_EQ(text.find("Data") != std::string::npos, (row.mask & (2 | 64 | 0x100)) == (2 | 64));
            // An attribute that was never given a value leaves no trace, not even its name.
            EXPECT_EQ(text.find("Unset"), std::string::npos);
        }
    root->Delete();
}

TEST_F(StoredReports, SaveWithoutRootElementFailsAndKeepsTheEarlierFile)
{
    const struct
    {
        const char* what;
        // Each mask is chosen to leave out the top node in its state: 2 alone has no bit 64 that
        // would write a private node as a block, 0x40000 leaves out hidden nodes and 0x80000
        // inactive ones.
        int mask;
    } rows[] = {{"private", 2}, {"hidden", 2 | 64 | 0x40000}, {"inactive", 2 | 64 | 0x80000}};
    for (const int format : {cXml, cJson})
        for (const auto& row : rows)
        {
            TarvelNode* root = FreshRoot();
            // The child has an ordinary status, so the row also shows that it is not written in
            // place of its omitted father.
            new TarvelSet(root);
            const std::string what = row.what;
            if (what == "private")
                root->SetPrivate(1);
            else if (what == "hidden")
                root->SetHideStatus(1);
            else
                root->SetInactiveStatus(1);
            // The earlier file is written anew for every row, so a row can't pass or fail because
            // of what the one before it did to the file.
            const std::string path = folder.Write("earlier", "earlier report");
            // The constant doesn't fit into a signed int; the cast gives the negative number that
            // the save returns.
            EXPECT_EQ(static_cast<int>(0x80004005),
                      root->SaveStreamAsFile(QelUnicodeString(path.c_str()), row.mask, QelUnicodeString(), format))
                << what << " format " << format;
            EXPECT_EQ("earlier report", ReadFile(path)) << what << " format " << format;
            root->Delete();
        }
}

TEST_F(StoredReports, PrivateTopNodeLoadsBackFromItsBlock)
{
    // The first two masks store the private node as a block, and the third writes it in clear
    // because of 0x100.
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
        // The private status must come back in both forms, or the second save would write the node
        // differently.
        EXPECT_TRUE(loaded->IsPrivate()) << mask;
        // The loaded content has to land in the existing root. A second Root nested inside the
        // first would show up in this picture.
        EXPECT_EQ("Node:Root(Set:Inside(Metric:Count))", Picture(loaded)) << mask;
        EXPECT_EQ(first, SaveText(folder, loaded, mask, "second.xml")) << mask;
        EXPECT_EQ(1, TopLevelCount(loaded));
        loaded->Delete();
        root->Delete();
    }
}
}

// Value kind names, the value type field of the status word, binary digits
// and the translation of message-catalog keys.

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Reaches the protected value type operations.
struct ValueTypeProbe : TarvelBasicNode
{
    using TarvelBasicNode::_getTypeTagFromType;
    using TarvelBasicNode::_setValueType;
};

std::string Text(const QelUnicodeString& text)
{
    return text.CastToCharPtr();
}

}  // namespace

TEST(ValueTypeTest, NamesOfTheKinds)
{
    struct Row
    {
        int code;
        const char* name;
    };
    // Only the lower 16 bits choose the name: 65537 is 0x10001, whose lower half is 1, hence
    // "boolean". A code that is not exactly one known kind, such as 3 with two bits set, gets the
    // name "string".
    const Row rows[] = {
        {1, "boolean"},  {2, "integer"},   {4, "float"},    {8, "string"},      {16, "binary"},
        {32, "date"},    {64, "timestamp"}, {128, "file"},  {256, "folder"},    {512, "Object"},
        {1024, "nls_string"}, {2048, "Node"}, {65537, "boolean"}, {3, "string"}, {0, "string"},
        {4096, "string"}, {-1, "string"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(Text(TarvelBasicNode::GetValueTypeName(row.code)), row.name);
    }
    EXPECT_EQ(Text(TarvelBasicNode::cNlsStringTag), "nls_string");
    EXPECT_EQ(Text(TarvelBasicNode::cFileNameTag), "file");
    EXPECT_EQ(Text(TarvelBasicNode::cFolderPathTag), "folder");
    EXPECT_EQ(Text(TarvelBasicNode::cTimeStampTag), "timestamp");
}

TEST(ValueTypeTest, TheFieldKeepsTheUpperBits)
{
    struct Row
    {
        int code;
        long result;
        int kind;
    };
    // The code is cut to its lower 16 bits before it is judged, so 65537 counts as kind 1 and
    // 0x30000 as 0. A refused code still writes the field, with the string kind 8.
    const Row rows[] = {
        {2, QEL_S_OK, 2}, {65537, QEL_S_OK, 1}, {2048, QEL_S_OK, 2048},
        {3, QEL_E_FAIL, 8}, {0, QEL_E_FAIL, 8}, {0x30000, QEL_E_FAIL, 8},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        // The lower half starts with two bits set, 1024 and 4, to show that the old kind is
        // replaced and not merged. Code 2 must give 0x00A30002, where merging would give
        // 0x00A30406.
        int word = 0x00A30000 | 0x0404;
        EXPECT_EQ(ValueTypeProbe::_setValueType(row.code, word), row.result);
        EXPECT_EQ(word, 0x00A30000 | row.kind);
    }
}

TEST(ValueTypeTest, TypeNamesReadBackExactly)
{
    struct Row
    {
        const char* name;
        int kind;
    };
    // Names are compared exactly, including case and blanks, and any other text falls back to kind
    // 8. "Object" turns the word 0x00410002 into 0x00410200.
    const Row rows[] = {
        {"integer", 2}, {"Object", 512}, {"Node", 2048}, {"nls_string", 1024}, {"timestamp", 64},
        {"string", 8}, {"Integer", 8}, {" integer", 8}, {"", 8}, {"unknown", 8},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        int word = 0x00410000 | 0x0002;
        ValueTypeProbe::_getTypeTagFromType(QelUnicodeString(row.name), word);
        EXPECT_EQ(word, 0x00410000 | row.kind);
    }
}

TEST(ValueTypeTest, BinaryDigitsOfEveryByte)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b)
    {
        char pair[2] = {'x', 'x'};
        EXPECT_EQ(TarvelBasicNode::EncodeBinaryCharacter(static_cast<unsigned char>(b), pair), 0);
        unsigned char back = 0;
        ASSERT_EQ(TarvelBasicNode::DecodeBinaryCharacter(pair, back), 0);
        EXPECT_EQ(back, b);
    }
    char pair[2];
    TarvelBasicNode::EncodeBinaryCharacter(0xAB, pair);
    // The pair has no terminating null, so its length must be given.
    EXPECT_EQ(std::string(pair, 2), "AB");

    unsigned char byte = 0x11;
    EXPECT_EQ(TarvelBasicNode::DecodeBinaryCharacter("ab", byte), 0);
    EXPECT_EQ(byte, 0xAB);
    // One wrong character in either place is enough for a refusal, which leaves the byte as it
    // was. Blanks and signs are listed because number parsers such as strtol would accept " 1" and
    // "-1".
    for (const char* bad : {"G0", "0g", " 1", "1 ", "\x80" "0", "-1"})
    {
        SCOPED_TRACE(bad);
        byte = 0x11;
        EXPECT_EQ(TarvelBasicNode::DecodeBinaryCharacter(bad, byte), 1);
        EXPECT_EQ(byte, 0x11);
    }
}

TEST(ValueTypeTest, MessageCatalogKeys)
{
    setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
    struct Row
    {
        const char* key;
        long result;
        const char* text;
    };
    // Whenever no translation is found the key itself becomes the text and the result is
    // QEL_S_FALSE, so a caller has something to show in each case. This covers keys without a dot,
    // with an empty part, or with an unknown catalog or entry.
    const Row rows[] = {
        {"Units.Length", QEL_S_OK, "Length in metres"},
        {"Units.Temperature", QEL_S_OK, "Température en degrés"},
        {"NoDot", QEL_S_FALSE, "NoDot"},
        {".Key", QEL_S_FALSE, ".Key"},
        {"", QEL_S_FALSE, ""},
        {"Units.", QEL_S_FALSE, "Units."},
        {"Units.Blank", QEL_S_FALSE, "Units.Blank"},
        {"Units.Missing", QEL_S_FALSE, "Units.Missing"},
        {"Missing.Length", QEL_S_FALSE, "Missing.Length"},
        {"../Units.Length", QEL_S_FALSE, "../Units.Length"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        // Prefilled so that a lookup that left its output untouched would be noticed.
        QelUnicodeString text("stale");
        EXPECT_EQ(TarvelBasicNode::ComputeNlsNameFromKey(QelUnicodeString(row.key), text), row.result);
        EXPECT_EQ(Text(text), row.text);
    }
}

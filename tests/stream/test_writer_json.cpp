// The JSON writer: the exact text of every call, the separator flag, line
// breaks, escaping, and documents that a strict JSON parser reads back.

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "test_writer_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using TarvelTest::Hex;
using TarvelTest::ReadJson;

namespace
{

using U = QelUnicodeString;

// Copies the bytes by pointer and length, so a zero byte inside them would not cut the result. A
// null pointer gives the empty string, because building a std::string from null is undefined.
std::string Held(const TarvelStreamBuffer& buffer)
{
    const char* bytes = nullptr;
    unsigned int length = 0;
    buffer.AccessToUTF8Buffer(bytes, length);
    return bytes != nullptr ? std::string(bytes, length) : std::string();
}

// A JSON writer that keeps everything in memory (grow mode, plus the line
// breaks bit when asked) and shows its work text.
class MemoryJson : public TarvelJsonStream
{
public:
    // The default 2 is grow mode alone and 10 adds the line breaks bit. The 64 is smaller than the
    // trees written below, so those tests also need the writer to grow while it keeps the whole
    // text.
    explicit MemoryJson(int options = 2) : TarvelJsonStream(U(), options, 64) {}
    std::string Text() const { return Held(*this); }
    // The escaping leaves its result in the work text, which has to be read right after the call.
    // The result has no surrounding quotes; a caller comparing it with written text adds them.
    std::string Escaped(const U& text)
    {
        _transformUnicodeStringInJsonString(text);
        return _workText().UTF8();
    }
};

// One row of the table: the calls to make, the sum of their return codes and the exact text they
// leave in a writer that was empty before.
struct CallCase
{
    const char* Name;
    int Options;
    // Takes the base class, so a row reaches the JSON writer only through the interface that all
    // writers share.
    std::function<int(TarvelStreamBuffer&)> Call;
    int Result;
    std::string Text;
};

// At namespace scope the lambdas of the table can use these two constants without a capture.
const double cNaN = std::numeric_limits<double>::quiet_NaN();
const double cInfinity = std::numeric_limits<double>::infinity();

// A node with two children, an attribute of each kind and a list of values.
int WriteTree(TarvelStreamBuffer& w)
{
    // The return codes are added up, so a caller checks the whole tree with one comparison against
    // 0; a refused call answers 1.
    int sum = w.AddHeader();
    sum += w.OpenNode(U("Root"));
    // The cast picks the boolean overload, which writes true; a plain int 1 would be written as a
    // number, as n is below.
    sum += w.AddAttribute(U("on"), static_cast<unsigned char>(1));
    sum += w.StartChildren();
    sum += w.OpenNode(U("A"));
    sum += w.AddAttribute(U("n"), 3);
    // A is closed without a name because it has no children; the nodes that opened a child list
    // are closed with their name. The two forms differ in line breaks mode: "}\r" here, "}" there.
    sum += w.CloseNode();
    sum += w.OpenNode(U("Metric"));
    // The list comes before StartChildren because it is a member of Metric's own object; inside
    // the child list a named member would not be valid JSON.
    sum += w.StartMultiValue(U("value"));
    sum += w.AddOneValue(1);
    sum += w.AddOneValue(2.5);
    sum += w.AddOneValue(U("x"));
    sum += w.AddOneValue(static_cast<unsigned char>(0));
    sum += w.CloseMultiValue(U("value"));
    // Opened and closed with nothing between, to get an empty child list, "children":[].
    sum += w.StartChildren();
    sum += w.CloseChildren();
    sum += w.CloseNode(U("Metric"));
    sum += w.CloseChildren();
    sum += w.CloseNode(U("Root"));
    sum += w.AddEpilog();
    return sum;
}

} // namespace

TEST(JsonWriter, TextOfEveryCall)
{
    // Rows call single pieces out of context, such as a closing bracket with nothing open, and the
    // expected text has no leading comma because nothing was written before.
    const std::vector<CallCase> cases = {
        {"header and epilog", 2, [](TarvelStreamBuffer& w) { return w.AddHeader() + w.AddEpilog(); }, 0, ""},
        {"no comment", 2, [](TarvelStreamBuffer& w) { return w.AddOneComment(U("note")); }, 0, ""},
        {"no style sheet", 2, [](TarvelStreamBuffer& w) { return w.AddXslReference(U("r.xsl"), 1); }, 0, ""},
        {"open node", 2, [](TarvelStreamBuffer& w) { return w.OpenNode(U("Object")); }, 0, "{\"class\":\"Object\""},
        {"start children", 2, [](TarvelStreamBuffer& w) { return w.StartChildren(); }, 0, "\"children\":["},
        {"start children, line breaks", 10, [](TarvelStreamBuffer& w) { return w.StartChildren(); }, 0,
         "\"children\":\r["},
        {"close children", 2, [](TarvelStreamBuffer& w) { return w.CloseChildren(); }, 0, "]"},
        {"close children, line breaks", 10, [](TarvelStreamBuffer& w) { return w.CloseChildren(); }, 0, "]\r"},
        {"close empty node", 2, [](TarvelStreamBuffer& w) { return w.CloseNode(); }, 0, "}"},
        {"close empty node, line breaks", 10, [](TarvelStreamBuffer& w) { return w.CloseNode(); }, 0, "}\r"},
        {"close node, line breaks", 10, [](TarvelStreamBuffer& w) { return w.CloseNode(U("Object")); }, 0, "}"},
        {"true", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("on"), static_cast<unsigned char>(2)); }, 0,
         "\"on\":true"},
        {"false", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("on"), static_cast<unsigned char>(0)); }, 0,
         "\"on\":false"},
        {"int", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("n"), -5); }, 0, "\"n\":-5"},
        {"double", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), 1.0); }, 0, "\"d\":1"},
        {"double %g", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), 1e-7); }, 0, "\"d\":1e-07"},
        {"nan", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), cNaN); }, 0, "\"d\":\"nan\""},
        {"-nan", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), -cNaN); }, 0, "\"d\":\"nan\""},
        {"inf", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), cInfinity); }, 0, "\"d\":\"inf\""},
        {"-inf", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), -cInfinity); }, 0, "\"d\":\"-inf\""},
        {"text", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("Name"), U("say \"hi\"\n")); }, 0,
         "\"Name\":\"say \\\"hi\\\"\\n\""},
        {"escaped name", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("a\\b"), U("c/d")); }, 0,
         "\"a\\\\b\":\"c\\/d\""},
        {"empty text", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("Name"), U("")); }, 0, "\"Name\":\"\""},
        {"8-bit text", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("Oid"), QelString("12\t")); }, 0,
         "\"Oid\":\"12\\t\""},
        {"control characters", 2, [](TarvelStreamBuffer& w) { return w.AddAttribute(U("v"), U("\x01\x1F")); }, 0,
         "\"v\":\"\\u0001\\u001F\""},
        {"list", 2, [](TarvelStreamBuffer& w) {
             // The non-finite values come out as quoted texts, since JSON has no literal for them,
             // and the empty text stays a position of its own, "".
             return w.StartMultiValue(U("value")) + w.AddOneValue(static_cast<unsigned char>(1)) + w.AddOneValue(-2) +
                    w.AddOneValue(0.25) + w.AddOneValue(QelString("q\"")) + w.AddOneValue(U("")) +
                    w.AddOneValue(cNaN) + w.AddOneValue(-cInfinity) + w.CloseMultiValue(U("value"));
         }, 0, "\"value\":[true,-2,0.25,\"q\\\"\",\"\",\"nan\",\"-inf\"]"},
        {"empty positions", 2, [](TarvelStreamBuffer& w) {
             // A null counts as a value for the separator: the first one takes no comma, but the 3
             // after it does.
             return w.StartMultiValue(U("value")) + w.AddOneNullValue() + w.AddOneValue(3) + w.AddOneNullValue() +
                    w.CloseMultiValue(U("value"));
         }, 0, "\"value\":[null,3,null]"},
        {"list, line breaks", 10, [](TarvelStreamBuffer& w) {
             // The break follows the closing bracket of a value list, whereas a child list also
             // has one before its opening bracket.
             return w.StartMultiValue(U("value")) + w.CloseMultiValue(U("value"));
         }, 0, "\"value\":[]\r"},
    };
    for (const CallCase& c : cases)
    {
        // A new writer for each row keeps the text and the separator flag of one row out of the
        // next.
        MemoryJson writer(c.Options);
        EXPECT_EQ(c.Result, c.Call(writer)) << c.Name;
        EXPECT_EQ(c.Text, writer.Text()) << c.Name;
    }
}

TEST(JsonWriter, ValuesAreMembersOfTheNode)
{
    // The walk asks this to place a node's values before its children.
    MemoryJson json;
    TarvelXMLStream xml(U(), 2, 64);
    TarvelStreamBuffer base(U(), 2, 64);
    EXPECT_EQ(1, json.HasValueMembers());
    EXPECT_EQ(0, xml.HasValueMembers());
    EXPECT_EQ(0, base.HasValueMembers());
    // Without a list form there is no empty position to write either.
    EXPECT_EQ(1, xml.AddOneNullValue());
    EXPECT_EQ(1, base.AddOneNullValue());
}

TEST(JsonWriter, SeparatorsAndLineBreaks)
{
    MemoryJson oneLine(2);
    ASSERT_EQ(0, WriteTree(oneLine));
    // The comma belongs to the piece that follows: "on" gets one after the class member, A gets
    // none right after the opening bracket, and Metric gets one after A's brace.
    EXPECT_EQ("{\"class\":\"Root\",\"on\":true,\"children\":["
              "{\"class\":\"A\",\"n\":3},"
              "{\"class\":\"Metric\",\"value\":[1,2.5,\"x\",false],\"children\":[]}"
              "]}",
              oneLine.Text());

    MemoryJson lines(10);
    ASSERT_EQ(0, WriteTree(lines));
    // Since a comma is written with the next piece, it lands after the break: A ends in "}\r" and
    // Metric starts with ",{". Metric and Root, closed by name, add no break after their brace.
    EXPECT_EQ("{\"class\":\"Root\",\"on\":true,\"children\":\r["
              "{\"class\":\"A\",\"n\":3}\r,"
              "{\"class\":\"Metric\",\"value\":[1,2.5,\"x\",false]\r,\"children\":\r[]\r}"
              "]\r}",
              lines.Text());

    // A carriage return between tokens is plain white space in JSON, so both forms must parse; the
    // strings found are not compared here.
    for (const MemoryJson* writer : {&oneLine, &lines})
    {
        std::vector<std::string> strings;
        std::string error;
        EXPECT_TRUE(ReadJson(writer->Text(), strings, error)) << error;
    }
}

TEST(JsonWriter, WorkTextEscapingMatchesTheWrittenText)
{
    const char* texts[] = {"", "plain", "\\\" / \b\f\n\r\t", "\x02\x7F", "\xC3\xA9"};
    for (const char* text : texts)
    {
        MemoryJson writer;
        // A single value in an empty writer gets no comma, so the written text is just the escaped
        // text in quotes.
        EXPECT_EQ(0, writer.AddOneValue(U(text)));
        EXPECT_EQ("\"" + writer.Escaped(U(text)) + "\"", writer.Text()) << text;
    }
}

TEST(JsonWriter, AFailedAppendStillUpdatesTheSeparator)
{
    // No storage: every piece is refused, but the flag moves as if written.
    TarvelJsonStream writer(U(), 1, 0);
    // Option 1 lacks the grow bit and the size is 0, so no call can find room.
    EXPECT_EQ(1, writer.OpenNode(U("Node")));
    EXPECT_EQ(1, writer.AddAttribute(U("a"), 1));
    EXPECT_EQ(1, writer.StartMultiValue(U("v")));
    EXPECT_EQ(1, writer.AddOneValue(2));
    EXPECT_EQ(1, writer.CloseNode());
    EXPECT_EQ("", Held(writer));
}

// Every character below U+0080, some beyond, in member names and values,
// comes back from a strict parser as itself.
TEST(JsonWriter, AStrictParserReadsBackEveryText)
{
    // Built by count, because a literal "\0" would be taken as an empty string. With the loop this
    // gives the 128 bytes 0x00 to 0x7F.
    std::string all(1, '\0');
    for (int c = 1; c < 0x80; ++c)
        all += static_cast<char>(c);
    // Characters of two, three and four UTF-8 bytes: U+0080, U+00E9, U+2028, U+20AC, U+FFFF and
    // U+1F600.
    all += "\xC2\x80\xC3\xA9\xE2\x80\xA8\xE2\x82\xAC\xEF\xBF\xBF\xF0\x9F\x98\x80";
    // The length is passed because the text begins with a zero byte, which would end a C string at
    // once.
    const U text(all.data(), static_cast<int>(all.size()));

    MemoryJson writer(10);
    int sum = writer.OpenNode(text);
    sum += writer.AddAttribute(text, text);
    sum += writer.AddAttribute(U("nan"), cNaN);
    sum += writer.StartMultiValue(U("values"));
    sum += writer.AddOneValue(text);
    sum += writer.AddOneValue(cInfinity);
    sum += writer.CloseMultiValue(U("values"));
    sum += writer.CloseNode();
    ASSERT_EQ(0, sum);

    std::vector<std::string> strings;
    std::string error;
    ASSERT_TRUE(ReadJson(writer.Text(), strings, error)) << error;
    // Every text reads back as written, but the zero byte, which becomes
    // U+FFFD (a report cannot carry it).
    const std::string read = "\xEF\xBF\xBD" + all.substr(1);
    // Names and values in document order: the class member with the node name, the text as member
    // name and value, "nan" as name and quoted value, then the list with its two entries. Hex
    // keeps the line feed in the text from splitting an entry, as ReadJson returns one string per
    // line.
    const std::vector<std::string> expected = {Hex("class"), Hex(read), Hex(read), Hex(read), Hex("nan"), Hex("nan"),
                                               Hex("values"), Hex(read), Hex("inf")};
    EXPECT_EQ(expected, strings);
}

TEST(JsonWriter, AReportFileIsReadBackByAStrictParser)
{
    // Declared outside the block below, so the directory outlives the writer and the file can
    // still be read.
    TarvelTest::ScratchDirectory directory;
    const std::string name = directory.File("report.json");
    {
        // Option 9 has the line breaks bit but not the grow bit, so this report, far larger than
        // the buffer, is not kept whole in memory.
        TarvelJsonStream writer(U(name.c_str()), 9, TarvelStreamBuffer::cReportBufferSize);
        int sum = writer.AddHeader() + writer.OpenNode(U("Root")) + writer.StartChildren();
        for (int i = 0; i < 20000; ++i)
        {
            sum += writer.OpenNode(U("Object"));
            sum += writer.AddAttribute(U("Id"), i);
            sum += writer.AddAttribute(U("Name"), U(("n\x03\"" + std::to_string(i)).c_str()));
            // Every seventh value is written as the text "nan", the others as numbers: 0 gives
            // "nan", 1 gives 0.5.
            sum += writer.AddAttribute(U("Value"), i % 7 == 0 ? cNaN : i * 0.5);
            sum += writer.CloseNode();
        }
        sum += writer.CloseChildren() + writer.CloseNode(U("Root")) + writer.AddEpilog();
        ASSERT_EQ(0, sum);
        ASSERT_EQ(0, writer.Commit());
    }
    const std::string text = TarvelTest::ReadFile(name);
    // Makes sure the report passed 262048 bytes, so the check covers a long document.
    EXPECT_GT(text.size(), 65512u * 4);
    std::vector<std::string> strings;
    std::string error;
    ASSERT_TRUE(ReadJson(text, strings, error)) << error;
    ASSERT_GE(strings.size(), 2u);
    // 19999 is 7 times 2857, so the last object's value is the text "nan". The strings therefore
    // end with its name, "Value" and "nan", which puts the name third from the end.
    EXPECT_EQ(Hex("n\x03\"19999"), strings[strings.size() - 3]);
}

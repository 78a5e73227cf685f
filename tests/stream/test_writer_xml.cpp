// The XML writer: the exact text of every call, escaping, and documents that
// expat reads back whatever characters their texts hold.

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "test_writer_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using TarvelTest::ReadXml;
using TarvelTest::XmlReading;

namespace
{

using U = QelUnicodeString;

// The length comes from the buffer and not from a terminator, and a null pointer reads as empty
// text, so the tests can compare with a plain string.
std::string Held(const TarvelStreamBuffer& buffer)
{
    const char* bytes = nullptr;
    unsigned int length = 0;
    buffer.AccessToUTF8Buffer(bytes, length);
    return bytes != nullptr ? std::string(bytes, length) : std::string();
}

// An XML writer that keeps everything in memory and shows its work text.
class MemoryXml : public TarvelXMLStream
{
public:
    // Grow mode with an empty file name: whatever is written stays readable through Text().
    MemoryXml() : TarvelXMLStream(U(), 2, 64) {}
    std::string Text() const { return Held(*this); }
    std::string Escaped(const U& text)
    {
        // Fills the work text that the next line reads; what Text() shows is a separate buffer.
        _transformUnicodeStringInXmlString(text);
        return _workText().UTF8();
    }
    int AppendEscaped(const U& text) { return _appendEscaped(text, 0); }
};

struct CallCase
{
    const char* Name;
    std::function<int(TarvelStreamBuffer&)> Call;
    // Not 0 in each case: calls without an XML form answer -1 or 1, and one case adds up five such
    // answers.
    int Result;
    std::string Text;
};

// The UTF-8 bytes of U+FFFD, which stands in for characters that XML 1.0 cannot carry.
const std::string cFFFD = "\xEF\xBF\xBD";

} // namespace

TEST(XmlWriter, TextOfEveryCall)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Two rules behind the expected texts. XML forbids two hyphens in a row inside a comment, so
    // a--b- becomes a- -b-. A double is written with %g when six digits are enough, as in
    // 1.2345e+06 for 1234500; for 1234567 they would give 1.23457e+06, another number, so more
    // digits are used.
    const std::vector<CallCase> cases = {
        {"header", [](TarvelStreamBuffer& w) { return w.AddHeader(); }, 0,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " + TarvelStreamBuffer::usCopyRight.UTF8() + " -->\n"},
        {"epilog", [](TarvelStreamBuffer& w) { return w.AddEpilog(); }, 0, ""},
        {"comment", [](TarvelStreamBuffer& w) { return w.AddOneComment(U("a note")); }, 0, "<!-- a note -->\n"},
        {"comment with hyphens", [](TarvelStreamBuffer& w) { return w.AddOneComment(U("a--b-")); }, 0,
         "<!-- a- -b- -->\n"},
        {"style sheet", [](TarvelStreamBuffer& w) { return w.AddXslReference(U("/usr/share/r.xsl"), 0); }, 0,
         "<?xml-stylesheet type=\"text/xsl\" href=\"/usr/share/r.xsl\"?>\n"},
        {"style sheet as file URL", [](TarvelStreamBuffer& w) { return w.AddXslReference(U("C:/r.xsl"), 1); }, 0,
         "<?xml-stylesheet type=\"text/xsl\" href=\"file:///C:/r.xsl\"?>\n"},
        {"style sheet path escaped",
         [](TarvelStreamBuffer& w) { return w.AddXslReference(U("a&b\"c?>d.xsl"), 1); }, 0,
         "<?xml-stylesheet type=\"text/xsl\" href=\"file:///a&amp;b&quot;c?&gt;d.xsl\"?>\n"},
        {"open node", [](TarvelStreamBuffer& w) { return w.OpenNode(U("Object")); }, 0, "<Object"},
        {"start children", [](TarvelStreamBuffer& w) { return w.StartChildren(); }, 0, ">\n"},
        {"close children", [](TarvelStreamBuffer& w) { return w.CloseChildren(); }, 0, ""},
        {"close empty node", [](TarvelStreamBuffer& w) { return w.CloseNode(); }, 0, "/>\n"},
        {"close node", [](TarvelStreamBuffer& w) { return w.CloseNode(U("Object")); }, 0, "</Object>\n"},
        {"true", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("on"), static_cast<unsigned char>(7)); }, 0,
         " on=\"T\""},
        {"false", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("on"), static_cast<unsigned char>(0)); }, 0,
         " on=\"F\""},
        {"int", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("n"), -5); }, 0, " n=\"-5\""},
        {"double 1.0", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), 1.0); }, 0, " d=\"1\""},
        {"double %g", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), 1234500.0); }, 0, " d=\"1.2345e+06\""},
        {"double, more digits than %g", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), 1234567.0); }, 0,
         " d=\"1234567\""},
        {"double small", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), 0.0001); }, 0, " d=\"0.0001\""},
        {"double nan", [nan](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), nan); }, 0, " d=\"nan\""},
        {"double -inf", [inf](TarvelStreamBuffer& w) { return w.AddAttribute(U("d"), -inf); }, 0, " d=\"-inf\""},
        {"text", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("Name"), U("a<b & \"c\"\n")); }, 0,
         " Name=\"a&lt;b &amp; &quot;c&quot;&#xA;\""},
        {"empty text", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("Name"), U("")); }, 0, " Name=\"\""},
        {"8-bit text", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("Oid"), QelString("0x1F'2")); }, 0,
         " Oid=\"0x1F&apos;2\""},
        {"control characters", [](TarvelStreamBuffer& w) { return w.AddAttribute(U("v"), U("a\x01" "b\x1B")); }, 0,
         " v=\"a" + cFFFD + "b" + cFFFD + "\""},
        {"no list form", [](TarvelStreamBuffer& w) { return w.StartMultiValue(U("value")); }, -1, ""},
        {"no list close", [](TarvelStreamBuffer& w) { return w.CloseMultiValue(U("value")); }, 1, ""},
        {"no list value", [](TarvelStreamBuffer& w) {
             // Five values, one of each type, each refused with 1, which makes the expected 5 with
             // no text written.
             return w.AddOneValue(static_cast<unsigned char>(1)) + w.AddOneValue(1) + w.AddOneValue(1.5) +
                    w.AddOneValue(QelString("s")) + w.AddOneValue(U("s"));
         }, 5, ""},
    };
    for (const CallCase& c : cases)
    {
        // A new writer for each case, so that the text compared comes from that call alone.
        MemoryXml writer;
        EXPECT_EQ(c.Result, c.Call(writer)) << c.Name;
        EXPECT_EQ(c.Text, writer.Text()) << c.Name;
    }
}

TEST(XmlWriter, WorkTextEscapingMatchesTheWrittenText)
{
    // The literal "\x02" is split from "ctl" because c is a hex digit and would be taken into the
    // escape. The last text ends with U+FFFF, which XML 1.0 does not allow.
    const char* texts[] = {"", "plain", "&amp; <tag> \"q\" 'a'\r\n\t", "\x02" "ctl", "\xC3\xA9\xEF\xBF\xBF"};
    for (const char* text : texts)
    {
        MemoryXml writer;
        EXPECT_EQ(0, writer.AddAttribute(U("v"), U(text)));
        // The attribute call adds the blank, the name and the quotes around the value, so they are
        // added here to the bare escaped text.
        EXPECT_EQ(" v=\"" + writer.Escaped(U(text)) + "\"", writer.Text()) << text;
    }
}

// The append rule applies to the escaped text: "<" is appended as "&lt;",
// 4 characters with an estimate of 20.
TEST(XmlWriter, TheEstimateIsThatOfTheEscapedText)
{
    struct Case
    {
        const char* Before;
        bool Flushed;
    };
    // With a buffer of 24, three characters and the estimate of 20 make 23, and the buffer is
    // kept; four make 24, and it is flushed first.
    const Case cases[] = {{"abc", false}, {"abcd", true}};
    for (const Case& c : cases)
    {
        TarvelTest::ScratchDirectory directory;
        const std::string name = directory.File("out.xml");
        // Takes over the base constructors, so that it can write to a file, and opens the
        // protected append to the test.
        class Writer : public TarvelXMLStream
        {
        public:
            using TarvelXMLStream::TarvelXMLStream;
            int AppendEscaped(const U& text) { return _appendEscaped(text, 0); }
        } writer(U(name.c_str()), 1, 24);
        EXPECT_EQ(0, writer.AddStringInBuffer(U(c.Before)));
        EXPECT_EQ(0, writer.AppendEscaped(U("<")));
        // After a flush the buffer holds the new piece alone; without one it holds both.
        EXPECT_EQ(c.Flushed ? "&lt;" : std::string(c.Before) + "&lt;", Held(writer)) << c.Before;
        EXPECT_EQ(0, writer.Commit());
        // Flushed early or not, the file must end up with the same text once it is committed.
        EXPECT_EQ(std::string(c.Before) + "&lt;", TarvelTest::ReadFile(name));
    }
}

TEST(XmlWriter, AFailedAppendEndsTheCallWithItsResult)
{
    // No storage: every piece is refused with 1.
    TarvelXMLStream writer(U(), 1, 0);
    // The header is a declaration and a comment, yet the result is a single 1 and not a sum: the
    // first refusal ends the call.
    EXPECT_EQ(1, writer.AddHeader());
    EXPECT_EQ(1, writer.OpenNode(U("Node")));
    EXPECT_EQ(1, writer.AddAttribute(U("a"), U("b")));
    EXPECT_EQ(1, writer.AddAttribute(U("a"), 3));
    EXPECT_EQ(1, writer.CloseNode(U("Node")));
    EXPECT_EQ("", Held(writer));
}

// Every character a text can hold comes back from expat as itself, except the
// ones XML 1.0 cannot carry, which come back as U+FFFD.
TEST(XmlWriter, ExpatReadsBackEveryText)
{
    // The text and what expat should give back are built side by side, so a piece added to one
    // must be added to the other.
    std::string all;
    std::string expected;
    for (int c = 1; c < 0x80; ++c)
    {
        all += static_cast<char>(c);
        // Below 0x20 only TAB, LF and CR are allowed in XML 1.0; 0x1B, for one, comes back as
        // U+FFFD. 0x7F is allowed and stays itself.
        expected += c < 0x20 && c != '\t' && c != '\n' && c != '\r' ? cFFFD : std::string(1, static_cast<char>(c));
    }
    // Besides ordinary characters these are the edges of what XML allows: U+D7FF and U+E000 on
    // both sides of the surrogates, U+FFFD, and U+10FFFF, the last code point.
    const std::string others = "\xC2\x80\xC3\xA9\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    // U+FFFE and U+FFFF are valid UTF-8 but not XML characters, hence two replacements in the next
    // line.
    all += others + "\xEF\xBF\xBE\xEF\xBF\xBF";
    expected += others + cFFFD + cFFFD;
    // The length is needed, as the literal starts with a zero byte. The letters after it show that
    // the writer does not stop there.
    all += std::string("\0end", 4);
    expected += cFFFD + "end";
    const U text(all.data(), static_cast<int>(all.size()));

    MemoryXml writer;
    int sum = writer.AddHeader();
    // The same text goes through the three places with rules of their own: a processing
    // instruction, a comment and, further down, an attribute value.
    sum += writer.AddXslReference(text, 1);
    sum += writer.AddOneComment(text);
    sum += writer.AddOneComment(U("-- - ---"));
    sum += writer.OpenNode(U("Report"));
    sum += writer.AddAttribute(U("Name"), text);
    sum += writer.AddAttribute(U("Flag"), static_cast<unsigned char>(1));
    sum += writer.AddAttribute(U("Count"), 42);
    sum += writer.AddAttribute(U("Ratio"), std::numeric_limits<double>::infinity());
    sum += writer.StartChildren();
    sum += writer.OpenNode(U("Node"));
    sum += writer.CloseNode();
    sum += writer.CloseChildren();
    sum += writer.CloseNode(U("Report"));
    sum += writer.AddEpilog();
    ASSERT_EQ(0, sum);

    const XmlReading reading = ReadXml(writer.Text());
    ASSERT_TRUE(reading.WellFormed) << reading.Error;
    ASSERT_EQ(8u, reading.Events.size());
    EXPECT_EQ("!" + std::string(" ") + TarvelStreamBuffer::usCopyRight.UTF8() + " ", reading.Events[0]);
    // The processing instruction is read as written: its entities stay.
    EXPECT_EQ(0u, reading.Events[1].rfind("?xml-stylesheet type=\"text/xsl\" href=\"file:///", 0));
    // The characters 0x26 and 0x27 follow each other in the text, as do 0x3C to 0x40 in the next
    // check, so their escaped forms must stand side by side.
    EXPECT_NE(std::string::npos, reading.Events[1].find("&amp;&apos;"));
    EXPECT_NE(std::string::npos, reading.Events[1].find("&lt;=&gt;?@"));
    // A comment is read with its CR as LF, as every XML line end.
    std::string inComment = expected;
    // The text holds a single CR, so replacing the first one is enough. A copy is changed because
    // the attribute check below needs the CR kept.
    inComment[inComment.find('\r')] = '\n';
    EXPECT_EQ("! " + inComment + " ", reading.Events[2]);
    // Six hyphens went in as "-- - ---". Each pair of neighbours is parted by a blank, and the
    // last one is kept off the closing mark by the blank before it.
    EXPECT_EQ("! - - - - - - ", reading.Events[3]);
    EXPECT_EQ("<Report Name=" + expected + " Flag=T Count=42 Ratio=inf", reading.Events[4]);
    EXPECT_EQ("<Node", reading.Events[5]);
    EXPECT_EQ("</Node", reading.Events[6]);
    EXPECT_EQ("</Report", reading.Events[7]);
    // In attribute values CR and TAB travel as character references (a
    // parser would turn them into blanks); only comments hold them as such.
    const std::string written = writer.Text();
    // The search starts at the Report element because the comment before it holds the raw CR and
    // TAB.
    const std::string elements = written.substr(written.find("<Report"));
    EXPECT_EQ(std::string::npos, elements.find('\r'));
    EXPECT_EQ(std::string::npos, elements.find('\t'));
}

TEST(XmlWriter, AReportFileIsReadBackByExpat)
{
    TarvelTest::ScratchDirectory directory;
    const std::string name = directory.File("report.xml");
    {
        TarvelXMLStream writer(U(name.c_str()), 1, TarvelStreamBuffer::cReportBufferSize);
        int sum = writer.AddHeader() + writer.OpenNode(U("Root")) + writer.StartChildren();
        // Enough elements to make the buffer flush many times, so that a piece lost or doubled at
        // a join would show up in the parse.
        for (int i = 0; i < 20000; ++i)
        {
            sum += writer.OpenNode(U("Object"));
            sum += writer.AddAttribute(U("Id"), i);
            // A control character and both angle brackets in each name, so that escaping is at
            // work all along the file.
            sum += writer.AddAttribute(U("Name"), U(("n\x03<" + std::to_string(i) + ">").c_str()));
            sum += writer.AddAttribute(U("Value"), i * 0.5);
            sum += writer.CloseNode();
        }
        sum += writer.CloseChildren() + writer.CloseNode(U("Root")) + writer.AddEpilog();
        ASSERT_EQ(0, sum);
        ASSERT_EQ(0, writer.Commit());
    }
    const std::string text = TarvelTest::ReadFile(name);
    EXPECT_GT(text.size(), 65512u * 4);
    const XmlReading reading = ReadXml(text);
    ASSERT_TRUE(reading.WellFormed) << reading.Error;
    // The last three events are this start tag, its end tag and the end of Root. The value is
    // 19999 * 0.5.
    EXPECT_EQ("<Object Id=19999 Name=n" + cFFFD + "<19999> Value=9999.5", reading.Events[reading.Events.size() - 3]);
}

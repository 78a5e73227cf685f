// Typed values: storage per kind, text forms in both directions, getters and
// setters across kinds, copying, and the static text and path helpers.

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelMsgCatalog.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelValue.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Points the message catalogs at the catalogs shipped in the source tree.
class ValueTest : public ::testing::Test
{
protected:
    // SetUp runs again before each test, and the last argument 1 makes setenv replace a value that
    // is already set. A catalog folder chosen by one test therefore does not carry over into the
    // next.
    void SetUp() override { setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1); }
};

// Runs a test body in another time zone and restores the previous one.
class TimeZoneGuard
{
public:
    // The old zone is copied into a string before setenv runs, because the pointer from getenv may
    // no longer be good once the variable changes. A null pointer means that TZ was not set at
    // all, which _had remembers for the destructor.
    explicit TimeZoneGuard(const char* zone)
    {
        const char* current = std::getenv("TZ");
        _had = current != nullptr;
        if (_had)
            _previous = current;
        setenv("TZ", zone, 1);
        // The C library keeps its own zone data; tzset makes it read TZ again at once instead of
        // at some later time call.
        tzset();
    }
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // absent is removed again rather than set to an empty text. The second tzset makes the
    // restored zone take effect.
    ~TimeZoneGuard()
    {
        if (_had)
            setenv("TZ", _previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool _had = false;
    std::string _previous;
};

// Returns a std::string so that EXPECT_EQ compares contents and not addresses, and prints both
// texts on a mismatch.
std::string Text(const QelUnicodeString& text)
{
    return text.CastToCharPtr();
}

// The string serves as a byte buffer that knows its length, so zero bytes count as data: {0x00,
// 0xAB, 0x7F} gives three bytes.
QelBinary Bytes(std::initializer_list<unsigned char> bytes)
{
    const std::basic_string<unsigned char> data(bytes);
    return QelBinary(static_cast<int>(data.size()), data.data());
}

}  // namespace

TEST_F(ValueTest, EveryKindRoundTripsThroughItsText)
{
    struct Row
    {
        int kind;
        const char* input;
        // Differs from input where the reader accepts more than the writer produces: "  17 apples"
        // is read as 17 and written "17", "1e20" comes back as "1e+20".
        const char* written;
    };
    // Blanks are treated differently from kind to kind: kinds 2, 32 and 1024 skip those in front,
    // while kinds 8 and 256 keep the text as it stands. The two extreme numbers of kind 2 are the
    // limits of a 32-bit int; the values just beyond them are in the table of refused texts.
    const Row rows[] = {
        {1, "T", "T"},
        {1, "F", "F"},
        {2, "42", "42"},
        {2, "-2147483648", "-2147483648"},
        {2, "2147483647", "2147483647"},
        {2, "  17 apples", "17"},
        {4, "0.1", "0.1"},
        {4, "1234567", "1234567"},
        {4, "0.1234567", "0.1234567"},
        {4, "1e20", "1e+20"},
        {4, "-2.5e-3", "-0.0025"},
        {8, "a | b & <c>", "a | b & <c>"},
        {8, "Grüße", "Grüße"},
        {8, "", ""},
        {16, "00AB7F", "00AB7F"},
        {16, "00ab7f", "00AB7F"},
        {32, "2013.01.05 09:07:03", "2013.01.05 09:07:03"},
        {32, "2013-01-05T09:07:03", "2013.01.05 09:07:03"},
        {32, "  1999.12.31 23:59:59  ", "1999.12.31 23:59:59"},
        {128, "/tmp/report.xml", "/tmp/report.xml"},
        {256, " /tmp/with blanks ", " /tmp/with blanks "},
        {1024, "Units.Length", "Units.Length"},
        {1024, "  Book.Title ", "Book.Title"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.kind) + " <" + row.input + ">");
        TarvelValue value;
        const long result = value.SetValueFromString(row.kind, QelUnicodeString(row.input));
        // Only the sign is checked, since results from zero up mean that the text was stored.
        // QEL_S_FALSE passes too, which is what a key without a translation gives.
        EXPECT_GE(result, 0);
        EXPECT_EQ(value.GetValueType(), row.kind);
        const QelUnicodeString written = value.ToString();
        EXPECT_EQ(Text(written), row.written);

        // Reading the written text back gives the same text again.
        TarvelValue again;
        EXPECT_GE(again.SetValueFromString(row.kind, written), 0);
        EXPECT_EQ(Text(again.ToString()), row.written);
    }
}

TEST_F(ValueTest, RefusedTextsGiveTheirResultAndLeaveTheValueAsItWas)
{
    struct Row
    {
        int kind;
        const char* input;
        long result;
    };
    // Kind 1 takes exactly "T" or "F", so " T" fails although kind 2 skips blanks. Kind 16 needs
    // an even number of digits with nothing between them. Kind 32 reports QEL_E_FAIL where the
    // other refusing kinds report QEL_E_INVALIDARG. The literal "\xC3\xA9" "1" is split because a
    // hexadecimal escape takes in every hexadecimal digit that follows it.
    const Row rows[] = {
        {1, "true", QEL_E_INVALIDARG},
        {1, "t", QEL_E_INVALIDARG},
        {1, " T", QEL_E_INVALIDARG},
        {1, "", QEL_E_INVALIDARG},
        {2, "abc", QEL_E_INVALIDARG},
        {2, "", QEL_E_INVALIDARG},
        {2, "99999999999", QEL_E_INVALIDARG},
        {2, "-2147483649", QEL_E_INVALIDARG},
        {2, "2147483648", QEL_E_INVALIDARG},
        {4, "x1", QEL_E_INVALIDARG},
        {4, "", QEL_E_INVALIDARG},
        {16, "", QEL_E_INVALIDARG},
        {16, "00AB7", QEL_E_INVALIDARG},
        {16, "00 AB", QEL_E_INVALIDARG},
        {16, "0G", QEL_E_INVALIDARG},
        {16, "\xC3\xA9" "1", QEL_E_INVALIDARG},
        {16, "A\x01", QEL_E_INVALIDARG},
        {16, "\xFF\xFE", QEL_E_INVALIDARG},
        {32, "", QEL_E_FAIL},
        {32, "2013.01.05", QEL_E_FAIL},
        {32, "2013.13.05 09:07:03", QEL_E_FAIL},
        {32, "2013.02.30 09:07:03", QEL_E_FAIL},
        {32, "yyyy.mm.dd hh:mm:ss", QEL_E_FAIL},
        {1024, "NoDot", QEL_S_FALSE},
        {1024, ".Key", QEL_S_FALSE},
        {1024, "", QEL_S_FALSE},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.kind) + " <" + row.input + ">");
        TarvelValue value;
        // The value starts with a text of kind 8, so that a refusal that changed either the kind
        // or the content would show in the checks below.
        value.SetValue(QelUnicodeString("before"));
        EXPECT_EQ(value.SetValueFromString(row.kind, QelUnicodeString(row.input)), row.result);
        if (row.result >= 0)
        {
            // An untranslated key is no refusal: the key is stored.
            EXPECT_EQ(value.GetValueType(), row.kind);
            continue;
        }
        EXPECT_EQ(value.GetValueType(), 8);
        EXPECT_EQ(Text(value.ToString()), "before");
    }
}

// Texts a report may carry by mistake or malice: control characters, bytes
// that are not UTF-8, embedded nulls, huge numbers and very long texts. Each
// is read or refused with the result of its kind and never makes a reader
// step outside the text (the sanitizer build checks the latter).
TEST_F(ValueTest, MalformedTextsAreReadOrRefusedSafely)
{
    struct Row
    {
        int kind;
        // A std::string and not a char pointer, because some rows hold null bytes and give their
        // length explicitly.
        std::string input;
        long result;
        // A null pointer skips the comparison. That is so for refused rows and also for a few that
        // are read, such as longHex, whose bytes are checked after the loop.
        const char* written;   // the text form afterwards, when read
    };
    // As a number this is far beyond an int and beyond a double, which ends near 1.8e308, so kinds
    // 2 and 4 refuse it. Behind a complete date it does no harm, since reading stops after the
    // seconds.
    const std::string longDigits(100000, '9');
    const std::string longHex(100000, 'a');
    // Limits go by value and not by length: 22 digits that amount to 42 are read. A double that is
    // too large is refused, while one that is too small becomes 0. In "b\xC3(" the byte C3 opens a
    // two-byte sequence that "(" does not continue, so U+FFFD (EF BF BD) takes its place. The
    // characters between the fields of a date are not checked: even a null byte passes, as in the
    // row of 10 + 1 + 8 = 19 bytes.
    const std::vector<Row> rows = {
        {1, std::string("T\0", 2), QEL_E_INVALIDARG, nullptr},
        {1, "T\n", QEL_E_INVALIDARG, nullptr},
        {1, "\xFF", QEL_E_INVALIDARG, nullptr},
        {2, "12\x01" "3", QEL_S_OK, "12"},
        {2, "\x01" "12", QEL_E_INVALIDARG, nullptr},
        {2, "\xFF" "12", QEL_E_INVALIDARG, nullptr},
        {2, "-", QEL_E_INVALIDARG, nullptr},
        {2, longDigits, QEL_E_INVALIDARG, nullptr},
        {2, "-" + longDigits, QEL_E_INVALIDARG, nullptr},
        {2, "0000000000000000000042", QEL_S_OK, "42"},
        {4, "1e999", QEL_E_INVALIDARG, nullptr},
        {4, "-1e999", QEL_E_INVALIDARG, nullptr},
        {4, longDigits, QEL_E_INVALIDARG, nullptr},
        {4, "inf", QEL_S_OK, "inf"},
        {4, "-inf", QEL_S_OK, "-inf"},
        {4, "1e-999", QEL_S_OK, "0"},
        {4, "\x01" "1.5", QEL_E_INVALIDARG, nullptr},
        {8, "a\x01" "b\xC3(", QEL_S_OK, "a\x01" "b\xEF\xBF\xBD("},
        {16, std::string("0A\0\0", 4), QEL_E_INVALIDARG, nullptr},
        {16, std::string("0A\0", 3), QEL_E_INVALIDARG, nullptr},
        {16, "0A\xC3\xA9", QEL_E_INVALIDARG, nullptr},
        {16, longHex, QEL_S_OK, nullptr},
        {32, "2013.01.05 09:07", QEL_E_FAIL, nullptr},
        {32, "2013.01.05 09:07:60", QEL_E_FAIL, nullptr},
        {32, "2013.00.05 09:07:03", QEL_E_FAIL, nullptr},
        {32, "0000.01.05 09:07:03", QEL_E_FAIL, nullptr},
        {32, "-001.01.05 09:07:03", QEL_E_FAIL, nullptr},
        {32, "\xFF\xFF\xFF\xFF.01.05 09:07:03", QEL_E_FAIL, nullptr},
        {32, std::string("2013.01.05\0" "09:07:03", 19), QEL_S_OK, "2013.01.05 09:07:03"},
        {32, "2013\xFF" "01\x01" "05 09:07:03", QEL_S_OK, "2013.01.05 09:07:03"},
        {32, "2013.01.05 09:07:03" + longDigits, QEL_S_OK, "2013.01.05 09:07:03"},
        {1024, "Units.Length\x01", QEL_S_FALSE, "Units.Length\x01"},
        {1024, "\xFF.Length", QEL_S_FALSE, "\xEF\xBF\xBD.Length"},
        {1024, std::string("Units\0.Length", 13), QEL_S_FALSE, nullptr},
        {1024, "Units.." + longDigits, QEL_S_FALSE, nullptr},
    };
    for (const Row& row : rows)
    {
        // The trace shows at most 40 bytes of the input, as some rows are 100000 long.
        SCOPED_TRACE(std::to_string(row.kind) + " <" + row.input.substr(0, 40) + ">");
        TarvelValue value;
        // The length is passed along so that embedded nulls reach the reader. From a plain C
        // string "T\0" would arrive as "T", which kind 1 accepts.
        const QelUnicodeString text(row.input.data(), static_cast<int>(row.input.size()));
        EXPECT_EQ(value.SetValueFromString(row.kind, text), row.result);
        // A new value has kind 0, and a refused text must leave it there.
        EXPECT_EQ(value.GetValueType(), row.result >= 0 ? row.kind : 0);
        if (row.written)
        {
            EXPECT_EQ(Text(value.ToString()), row.written);
        }
    }

    // Two digits make one byte, so 100000 digits give 50000 bytes, each 0xAA from "aa". Looking at
    // the last index, 49999, shows that the text was read to its end.
    TarvelValue bytes;
    ASSERT_EQ(bytes.SetBinaryFromString(QelUnicodeString(longHex.c_str())), QEL_S_OK);
    QelBinary held;
    EXPECT_EQ(bytes.GetValue(held), QEL_S_OK);
    EXPECT_EQ(held.getLength(), 50000);
    EXPECT_EQ(held.getArray()[49999], 0xAA);
}

// Here the value already holds the kind that the refused text is meant for, so a reader that
// cleared or overwrote its storage before it had checked the whole text would be caught.
TEST_F(ValueTest, RefusedTextKeepsTheContentOfTheSameKind)
{
    TarvelValue flag;
    flag.SetValue(static_cast<unsigned char>(1));
    EXPECT_EQ(flag.SetBooleanString(QelUnicodeString("true")), QEL_E_INVALIDARG);
    unsigned char on = 0;
    EXPECT_EQ(flag.GetValue(on), QEL_S_OK);
    EXPECT_EQ(on, 1);

    TarvelValue number;
    number.SetValue(41);
    EXPECT_EQ(number.SetIntegerFromString(QelUnicodeString("many")), QEL_E_INVALIDARG);
    int held = 0;
    EXPECT_EQ(number.GetValue(held), QEL_S_OK);
    EXPECT_EQ(held, 41);

    TarvelValue bytes;
    bytes.SetValue(Bytes({0x01, 0x02}));
    // The first two pairs read well and only "ZZ" fails: one bad pair refuses the whole text.
    EXPECT_EQ(bytes.SetBinaryFromString(QelUnicodeString("0102ZZ")), QEL_E_INVALIDARG);
    EXPECT_EQ(Text(bytes.ToString()), "0102");

    TarvelValue time;
    ASSERT_EQ(time.SetDateFromString(QelUnicodeString("2013.01.05 09:07:03")), QEL_S_OK);
    // The date is valid field by field but not in the calendar.
    EXPECT_EQ(time.SetDateFromString(QelUnicodeString("2014.02.30 10:08:04")), QEL_E_FAIL);
    // Each field of the refused date differs from the one held (2014 for 2013, 02 for 01 and so on
    // down to the second 04 for 03), so a single field written too early would show here.
    EXPECT_EQ(Text(time.ToString()), "2013.01.05 09:07:03");

    // A text that the new kind refuses does not change the kind either: the
    // value keeps what it held.
    TarvelValue other;
    other.SetValue(QelUnicodeString("text"));
    EXPECT_EQ(other.SetIntegerFromString(QelUnicodeString("x")), QEL_E_INVALIDARG);
    EXPECT_EQ(other.GetValueType(), 8);
    // The number is asked of a value that still holds text, so the getter fails; had the kind
    // changed to 2 it would succeed.
    EXPECT_EQ(other.GetValue(held), QEL_E_FAIL);
    EXPECT_EQ(Text(other.ToString()), "text");
    // Kind 2 was tried just above. Only the sign of the result is compared, because the refusals
    // differ: kind 32 gives QEL_E_FAIL, the others QEL_E_INVALIDARG.
    for (int kind : {1, 4, 16, 32})
    {
        SCOPED_TRACE(kind);
        EXPECT_LT(other.SetValueFromString(kind, QelUnicodeString("x")), 0);
        EXPECT_EQ(other.GetValueType(), 8);
        EXPECT_EQ(Text(other.ToString()), "text");
    }
}

// QEL_S_FALSE has two outcomes that a caller must tell apart: for kind 1024 the key is stored
// although untranslated, whereas for the kinds listed here nothing is stored and the old 7
// remains.
TEST_F(ValueTest, KindsWithoutTextReaderChangeNothing)
{
    // The list includes 2048, the kind of a node value: it can be written as text but not read
    // back from it.
    for (int kind : {0, 3, 64, 512, 2048, 4096})
    {
        SCOPED_TRACE(kind);
        TarvelValue value;
        value.SetValue(7);
        EXPECT_EQ(value.SetValueFromString(kind, QelUnicodeString("12")), QEL_S_FALSE);
        int held = 0;
        EXPECT_EQ(value.GetValue(held), QEL_S_OK);
        EXPECT_EQ(held, 7);
    }
}

TEST_F(ValueTest, DatesAreWrittenAndReadInUtcWhateverTheTimeZone)
{
    // In the POSIX form of TZ the offset is what is added to local time to reach UTC, so "ABC-14"
    // is 14 hours ahead of UTC and "XYZ+11:30" eleven and a half hours behind. A conversion
    // through local time would miss by 50400 seconds in the first.
    for (const char* zone : {"ABC-14", "XYZ+11:30", "UTC0"})
    {
        SCOPED_TRACE(zone);
        // The guard lives for one pass of the loop, so the previous zone is back before the next
        // one is set, also when an ASSERT leaves the test early.
        TimeZoneGuard guard(zone);
        TarvelValue value;
        ASSERT_EQ(value.SetDateFromString(QelUnicodeString("2013.01.05 09:07:03")), QEL_S_OK);
        QelTime time;
        ASSERT_EQ(value.GetValue(time), QEL_S_OK);
        // Midnight UTC of 1 January 2013 is 1356998400; four days add 345600 and 09:07:03 adds
        // 32823, which makes 1357376823.
        EXPECT_EQ(time.GetSeconds(), 1357376823LL);
        EXPECT_EQ(Text(value.ToString()), "2013.01.05 09:07:03");

        // The writer by itself: the value comes from seconds and not from a text, so errors in
        // reading and writing cannot cancel each other out.
        TarvelValue written;
        written.SetValue(QelTime(1357376823LL));
        EXPECT_EQ(Text(written.ToString()), "2013.01.05 09:07:03");
    }
}

TEST_F(ValueTest, DecodeDateCountsTheFailedFields)
{
    struct Row
    {
        const char* text;
        int failures;
    };
    // The result counts the fields among year, month, day, hour, minute and second that are
    // missing, unreadable or out of range. "2013.01.05" lacks three, "2013.13.05 25:07:03" fails
    // in month and hour, and the empty text in all six. Blanks around the date and text behind it
    // do not count.
    const Row rows[] = {
        {"  2013.01.05 09:07:03  ", 0},
        {"2013-01-05T09:07:03", 0},
        {"2013.01.05 09:07:03 and more", 0},
        {"2013.01.05", 3},
        {"2013.13.05 09:07:03", 1},
        {"2013.13.05 25:07:03", 2},
        {"", 6},
        {"2013.xx.05 09:07:03", 1},
        {"0999.01.05 09:07:03", 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        QelTime time(5);
        EXPECT_EQ(TarvelValue::DecodeDate(QelUnicodeString(row.text), time), row.failures);
        if (row.failures == 0)
        {
            // Each text that reads ends in second 03, while the starting value 5 would leave a
            // remainder of 5, so this shows that the time was written.
            EXPECT_EQ(time.GetSeconds() % 60, 3);
        }
    }
    // A field that does not read leaves the time alone.
    QelTime untouched(5);
    TarvelValue::DecodeDate(QelUnicodeString("2013.01.05"), untouched);
    EXPECT_EQ(untouched.GetSeconds(), 5);
}

TEST_F(ValueTest, BinaryTextHelpers)
{
    // The text starts out filled to show that encoding replaces it instead of appending; an empty
    // binary then leaves it empty.
    QelUnicodeString text("left over");
    EXPECT_EQ(TarvelValue::EncodeBinaryString(Bytes({0x00, 0xAB, 0x7F}), text), 0);
    EXPECT_EQ(Text(text), "00AB7F");
    EXPECT_EQ(TarvelValue::EncodeBinaryString(QelBinary(), text), 0);
    EXPECT_EQ(Text(text), "");

    struct Row
    {
        const char* text;
        int failures;
        int length;
        const char* bytes;   // hexadecimal of the resulting bytes
    };
    // An odd last digit is dropped without counting as a failure: "00AB7" gives two bytes. One
    // failed pair zeroes the whole result, so "0G12" gives 0000 although "12" would read. Pairs
    // are made of characters and not of UTF-8 bytes: the last row has four bytes but two
    // characters, hence one pair, one failure and one byte.
    const Row rows[] = {
        {"  00ab7f ", 0, 3, "00AB7F"},
        {"00AB7", 0, 2, "00AB"},
        {"0G12", 1, 2, "0000"},
        {"GGGG", 2, 2, "0000"},
        {"", 0, 0, ""},
        {"A", 0, 0, ""},
        {"\xC3\xA9\xC3\xA9", 1, 1, "00"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        // One byte is put in beforehand, so that the rows of length 0 show that old content is
        // cleared.
        QelBinary bytes = Bytes({0x55});
        EXPECT_EQ(TarvelValue::DecodeBinaryString(QelUnicodeString(row.text), bytes), row.failures);
        EXPECT_EQ(bytes.getLength(), row.length);
        QelUnicodeString hex;
        TarvelValue::EncodeBinaryString(bytes, hex);
        EXPECT_EQ(Text(hex), row.bytes);
    }
}

// What a failed getter does to its output depends on the type: numbers and flags keep what the
// caller had, text, bytes, node and key come back empty, and a time becomes the current local
// time. Callers must look at the result and not at the output.
TEST_F(ValueTest, GettersOfAnotherKindFailWithTheirEntryOutput)
{
    TarvelValue value;
    value.SetValue(3);

    int number = 9;
    double real = 2.5;
    unsigned char flag = 1;
    EXPECT_EQ(value.GetValue(real), QEL_E_FAIL);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(value.GetValue(flag), QEL_E_FAIL);
    EXPECT_EQ(flag, 1);

    QelUnicodeString text("kept?");
    EXPECT_EQ(value.GetValue(text), QEL_E_FAIL);
    EXPECT_TRUE(text.IsNull());

    QelBinary bytes = Bytes({1, 2});
    EXPECT_EQ(value.GetValue(bytes), QEL_E_FAIL);
    EXPECT_EQ(bytes.getLength(), 0);

    // The address serves only as something other than null, to show that the getter resets the
    // pointer; it is not to be followed.
    TarvelNode* node = reinterpret_cast<TarvelNode*>(&number);
    EXPECT_EQ(value.GetValue(node), QEL_E_FAIL);
    EXPECT_EQ(node, nullptr);

    QelTime time(0);
    // Taken before the call, so the time filled in cannot be earlier; the five seconds above it
    // leave room for a slow run.
    const long long before = QelTime::GetCurrentLocalTime().GetSeconds();
    EXPECT_EQ(value.GetValue(time), QEL_E_FAIL);
    EXPECT_GE(time.GetSeconds(), before);
    EXPECT_LE(time.GetSeconds(), before + 5);

    QelString key("k");
    EXPECT_EQ(value.GetNlsValue(key, text), QEL_E_FAIL);
    EXPECT_TRUE(key.IsNull());

    // After all the failed getters the value still holds its number.
    EXPECT_EQ(value.GetValue(number), QEL_S_OK);
    EXPECT_EQ(number, 3);
}

TEST_F(ValueTest, StoresOfEachKind)
{
    TarvelValue value;
    EXPECT_EQ(value.GetValueType(), 0);
    EXPECT_EQ(Text(value.ToString()), "");

    // A flag is stored as 0 or 1 and not as given: 200 reads back as 1.
    value.SetValue(static_cast<unsigned char>(200));
    unsigned char flag = 0;
    EXPECT_EQ(value.GetValue(flag), QEL_S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Text(value.ToString()), "T");

    value.SetValue(Bytes({0xDE, 0xAD}));
    QelBinary bytes;
    EXPECT_EQ(value.GetValue(bytes), QEL_S_OK);
    EXPECT_EQ(bytes.getLength(), 2);

    value.SetFileName(QelUnicodeString("a.xml"));
    QelUnicodeString path;
    // A file name is text with a kind of its own, so the plain text getter refuses it.
    // GetDirectoryPath refuses it as well, and each needs the getter that matches its setter.
    EXPECT_EQ(value.GetValue(path), QEL_E_FAIL);
    EXPECT_EQ(value.GetFileName(path), QEL_S_OK);
    EXPECT_EQ(Text(path), "a.xml");
    EXPECT_EQ(value.GetDirectoryPath(path), QEL_E_FAIL);

    value.SetDirectoryPath(QelUnicodeString("dir"));
    EXPECT_EQ(value.GetDirectoryPath(path), QEL_S_OK);
    EXPECT_EQ(Text(path), "dir");

    EXPECT_EQ(value.SetNlsValue(QelString("  Units.Length  ")), QEL_S_OK);
    QelString key;
    QelUnicodeString text;
    EXPECT_EQ(value.GetNlsValue(key, text), QEL_S_OK);
    EXPECT_STREQ(key.CastToCharPtr(), "Units.Length");
    EXPECT_EQ(Text(text), "Length in metres");
    // The text form is the key and not its translation, so that reading it back can look the key
    // up again.
    EXPECT_EQ(Text(value.ToString()), "Units.Length");
    // A key that the catalog lacks is kept all the same and stands in for its own translation.
    EXPECT_EQ(value.SetNlsValue(QelString("Units.Unknown")), QEL_S_FALSE);
    EXPECT_EQ(value.GetNlsValue(text), QEL_S_OK);
    EXPECT_EQ(Text(text), "Units.Unknown");

    EXPECT_EQ(value.UnSetValue(), QEL_S_OK);
    EXPECT_EQ(value.GetValueType(), 0);
}

// A node is written as its instance id. The tree holds another node beside the one stored, so that
// the id must be that of the right node.
TEST_F(ValueTest, NodeValuesWriteTheInstanceId)
{
    TarvelNode* root = new TarvelNode();
    TarvelNode* first = new TarvelNode(2, root);
    TarvelNode* second = new TarvelNode(2, root);
    int id = 0;
    second->GetInstanceId(id);

    TarvelValue value;
    EXPECT_EQ(value.SetValue(second), QEL_S_OK);
    EXPECT_EQ(value.GetValueType(), 2048);
    EXPECT_EQ(Text(value.ToString()), std::to_string(id));
    TarvelNode* held = nullptr;
    EXPECT_EQ(value.GetValue(held), QEL_S_OK);
    EXPECT_EQ(held, second);

    // The cast picks the overload for nodes. A null node is a value like any other: the getter
    // succeeds and returns null, and the text is empty.
    value.SetValue(static_cast<TarvelNode*>(nullptr));
    EXPECT_EQ(Text(value.ToString()), "");
    EXPECT_EQ(value.GetValue(held), QEL_S_OK);
    EXPECT_EQ(held, nullptr);

    (void)first;
    // Deletes the tree from its top; by now value holds a null node, so it does not refer to any
    // of the deleted ones.
    root->Delete();
}

TEST_F(ValueTest, CopyKeepsTranslationAndAssignmentTranslatesAgain)
{
    TarvelValue source;
    // The key is translated now, while the variable still points at the shipped catalog; what
    // follows depends on this order.
    ASSERT_EQ(source.SetNlsValue(QelString("Units.Weight")), QEL_S_OK);

    // A directory of QelInstallPath with a catalog of other texts takes
    // precedence over the shipped one.
    char other[] = "/tmp/tarvel-catalog-XXXXXX";
    // mkdtemp writes the final name over the X characters, which is why the path is a writable
    // array and not a literal.
    ASSERT_NE(mkdtemp(other), nullptr);
    // Catalogs are looked up below the install path by the part of the key in front of the dot:
    // "Units.Weight" is the entry Weight in Units.nls.
    const std::string folder = std::string(other) + "/resources/msgcatalog";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    FILE* catalog = std::fopen((folder + "/Units.nls").c_str(), "w");
    ASSERT_NE(catalog, nullptr);
    std::fputs("Weight = Gewicht in Kilogramm\n", catalog);
    std::fclose(catalog);
    setenv("QelInstallPath", other, 1);
    // The copy constructor takes over the text already translated, whereas assignment looks the
    // key up in the catalog that holds at that moment. The same source therefore gives the English
    // text in one and the German in the other.
    TarvelValue copied(source);
    TarvelValue assigned;
    assigned = source;
    QelUnicodeString text;
    copied.GetNlsValue(text);
    EXPECT_EQ(Text(text), "Weight in kilograms");
    assigned.GetNlsValue(text);
    EXPECT_EQ(Text(text), "Gewicht in Kilogramm");
    QelString key;
    assigned.GetNlsValue(key, text);
    EXPECT_STREQ(key.CastToCharPtr(), "Units.Weight");
    // The variable goes back to the shipped catalog before the folder is removed, so it does not
    // name a folder that is gone.
    setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
    std::filesystem::remove_all(other);
}

TEST_F(ValueTest, CopiesAreDeepAndAssignmentTakesTheSourceKind)
{
    TarvelValue text;
    text.SetValue(QelUnicodeString("shared?"));
    TarvelValue copy(text);
    // The source is changed after the copy was made; if the two shared storage, the copy would
    // read "changed".
    text.SetValue(QelUnicodeString("changed"));
    EXPECT_EQ(Text(copy.ToString()), "shared?");

    TarvelValue date;
    date.SetValue(QelTime(1357376823LL));
    TarvelValue bytes;
    bytes.SetValue(Bytes({0x0F}));
    TarvelValue target;
    // The target takes on each kind in turn, from nothing to 32 and then to 16, so the content of
    // the earlier kind has to make way for the new one.
    target = date;
    EXPECT_EQ(target.GetValueType(), 32);
    EXPECT_EQ(Text(target.ToString()), "2013.01.05 09:07:03");
    target = bytes;
    EXPECT_EQ(target.GetValueType(), 16);
    EXPECT_EQ(Text(target.ToString()), "0F");
    // Assigning a value to itself must not drop its content before it has been read.
    target = target;
    EXPECT_EQ(Text(target.ToString()), "0F");

    // A source holding nothing empties the destination.
    TarvelValue empty;
    TarvelValue destination;
    destination.SetValue(QelUnicodeString("text"));
    destination = empty;
    EXPECT_EQ(destination.GetValueType(), 0);
    EXPECT_EQ(Text(destination.ToString()), "");

    TarvelValue copiedDate(date);
    EXPECT_EQ(Text(copiedDate.ToString()), "2013.01.05 09:07:03");
    TarvelValue copiedEmpty(empty);
    EXPECT_EQ(copiedEmpty.GetValueType(), 0);
}

// Result 0 means a plausible stamp, 1 a text that is not 16 hexadecimal digits, and 2 a
// well-formed stamp whose date is not accepted. The first eight digits are the seconds since 1970;
// a nonzero second argument reverses their bytes first.
TEST_F(ValueTest, BinaryStamps)
{
    QelUnicodeString date("stale");
    // This text has 15 digits, one too few. The date passed in is emptied even though the stamp is
    // refused.
    EXPECT_EQ(TarvelValue::CheckBinaryStamp(QelUnicodeString("000000000000000"), 0, date), 1);
    EXPECT_TRUE(date.IsNull());
    EXPECT_EQ(TarvelValue::CheckBinaryStamp(QelUnicodeString("ZZZZZZZZ00000000"), 0, date), 1);
    EXPECT_EQ(TarvelValue::CheckBinaryStamp(QelUnicodeString("0000000000000000"), 0, date), 2);
    // 0x30000000 lies in 1995, 0x7FFFFFFF in 2038.
    EXPECT_EQ(TarvelValue::CheckBinaryStamp(QelUnicodeString("3000000000000000"), 0, date), 2);
    EXPECT_EQ(TarvelValue::CheckBinaryStamp(QelUnicodeString("7FFFFFFF00000000"), 0, date), 2);
    // "00000060" is 96 seconds into 1970; swapped it reads as 0x60000000
    // (January 2021).
    EXPECT_EQ(TarvelValue::CheckBinaryStamp(QelUnicodeString("0000006012345678"), 0, date), 2);
    EXPECT_EQ(TarvelValue::CheckBinaryStamp(QelUnicodeString("0000006012345678"), 1, date), 0);
    EXPECT_FALSE(date.IsNull());

    QelTime time;
    // Despite the name, 0 is the answer for a valid stamp and 1 for one that is not. The time is
    // filled in either way.
    EXPECT_EQ(TarvelValue::isValidBinaryStamp(0x60000000, time, 0), 0);
    EXPECT_EQ(time.GetSeconds(), 0x60000000LL);
    // As a signed int this is the lowest value there is, so the time lies before 1970.
    EXPECT_EQ(TarvelValue::isValidBinaryStamp(static_cast<int>(0x80000000u), time, 0), 1);
    EXPECT_LT(time.GetSeconds(), 0);

    // The last argument turns the warning on. Each capture is ended by fetching its text before
    // the next one starts, as only one can be active at a time.
    testing::internal::CaptureStdout();
    TarvelValue::isValidBinaryStamp(0x7FFFFFFF, time, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    TarvelValue::isValidBinaryStamp(0x7FFFFFFF, time, 1);
    const std::string warning = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this asks whether the warning begins
    // with the text. The current date that follows changes from run to run, so only its opening
    // words are looked for.
    EXPECT_EQ(warning.rfind(" WARNING: Not a valid binary stamp (0x7FFFFFFF): Year: 2038 / Month: 1 / Day: ", 0), 0u)
        << warning;
    EXPECT_NE(warning.find("(compare to current date: Year: "), std::string::npos);
    EXPECT_EQ(warning.substr(warning.size() - 2), "\n\n");
}

TEST_F(ValueTest, FileExtensions)
{
    struct Row
    {
        const char* name;
        long result;
        const char* extension;
    };
    // The extension is what follows the last dot, in its own case. Without a dot the output is
    // left alone, while "name." empties it, and both fail. A name that starts with its only dot
    // counts as all extension: ".x" gives "x".
    const Row rows[] = {
        {"a", QEL_E_FAIL, "untouched"},
        {"", QEL_E_FAIL, "untouched"},
        {"name.", QEL_E_FAIL, ""},
        {"archive.tar.gz", QEL_S_OK, "gz"},
        {".x", QEL_S_OK, "x"},
        {"dir.d/report.XML", QEL_S_OK, "XML"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        QelUnicodeString extension("untouched");
        EXPECT_EQ(TarvelValue::GetFileExtension(QelUnicodeString(row.name), extension), row.result);
        EXPECT_EQ(Text(extension), row.extension);
    }
    // With a null text to begin with, "left alone" means that it is still null afterwards.
    QelUnicodeString none;
    EXPECT_EQ(TarvelValue::GetFileExtension(QelUnicodeString("noextension"), none), QEL_E_FAIL);
    EXPECT_TRUE(none.IsNull());
}

TEST_F(ValueTest, FilePathChecks)
{
    char directory[] = "/tmp/tarvel_value_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string dir = directory;
    const std::string file = dir + "/report.xml";
    FILE* handle = std::fopen(file.c_str(), "w");
    ASSERT_NE(handle, nullptr);
    std::fclose(handle);

    struct Row
    {
        std::string path;
        const char* extension;
        long result;
    };
    // With the second argument 1 the path must name an existing file; a directory is refused. The
    // extension is compared with its case, so "XML" does not match report.xml, and an empty one
    // accepts whatever the file has.
    const Row rows[] = {
        {file, "xml", QEL_S_OK},
        {file, "", QEL_S_OK},
        {file, "XML", QEL_E_INVALIDARG},
        {file, "txt", QEL_E_INVALIDARG},
        {dir + "/missing.xml", "xml", QEL_E_INVALIDARG},
        {dir, "", QEL_E_INVALIDARG},
        {"/nonexistent-dir/report.xml", "xml", QEL_E_INVALIDARG},
        {"", "", QEL_E_INVALIDARG},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path + " " + row.extension);
        EXPECT_EQ(TarvelValue::CheckValidFilePath(QelUnicodeString(row.path.c_str()), 1,
                                                  QelUnicodeString(row.extension)),
                  row.result);
    }
    // With 0 neither the file nor its extension matters: this path does not exist and does not end
    // in xml.
    EXPECT_EQ(TarvelValue::CheckValidFilePath(QelUnicodeString("/nonexistent-dir/x"), 0, QelUnicodeString("xml")),
              QEL_S_OK);

    // The flag starts at 7, neither of the two answers, to show that it is written on failure as
    // well as on success.
    unsigned char available = 7;
    EXPECT_GE(TarvelValue::IsPathAvailable(QelUnicodeString(directory), available), 0);
    EXPECT_EQ(available, 1);
    available = 7;
    EXPECT_LT(TarvelValue::IsPathAvailable(QelUnicodeString("/nonexistent-dir/x"), available), 0);
    EXPECT_EQ(available, 0);

    // The file has to go first, since rmdir removes only an empty directory.
    std::remove(file.c_str());
    rmdir(directory);
}

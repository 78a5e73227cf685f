/*
 * Checks the two text classes: QelUnicodeString, which holds valid UTF-8 and counts in characters,
 * and QelString, which works on bytes. Malformed input has to be repaired on the way in, whichever
 * constructor or builder takes it, so that positions, edits and conversions can rely on
 * well-formed text. Number conversions are compared with fixed texts, first in the default locale
 * and then under a decimal comma. Return conventions differ by method: builders answer 0 for
 * success, while ConvertToNum and the comparisons answer 1 for yes.
 */
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>

#include "LocaleGuard.h"

#include <gtest/gtest.h>

#include <climits>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The UTF-8 form of U+FFFD.
const std::string cReplacement = "\xEF\xBF\xBD";

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or
// values past U+10FFFF).
bool IsValidUtf8(const std::string& s)
{
    // Walks one sequence at a time: the lead byte gives the length n and the first bits of cp, and
    // each continuation byte adds six more. A lead byte of the form 10xxxxxx matches no branch and
    // is refused.
    std::size_t i = 0;
    while (i < s.size())
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        unsigned int cp;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if ((c & 0xE0) == 0xC0)
            n = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            n = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            n = 4, cp = c & 0x07;
        else
            return false;
        // Checked before the inner loop, which would otherwise read past the end on a cut
        // sequence.
        if (i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
        {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Smallest code point that needs each length, indexed by n. C0 AF gives n = 2 and cp =
        // 0x2F, which is below 0x80 and therefore overlong.
        static const unsigned int minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}
} // namespace

TEST(QelUnicodeString, InvalidBytesBecomeReplacementCharacters)
{
    // A cut sequence that began well counts as one error: E2 82 gives one replacement. Where the
    // second byte can't follow the lead byte, every byte is replaced by itself: ED A0 80 gives
    // three. Literals such as "a\xFF" "b" are split because a hex escape would otherwise swallow
    // the following letter.
    const struct
    {
        const char* name;
        std::string input;
        std::string expected;
        int chars;
    } cases[] = {
        {"ascii", "abc", "abc", 3},
        {"two-byte", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 3},
        {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1},
        {"stray byte", "a\xFF" "b", "a" + cReplacement + "b", 3},
        {"lone continuation", "\x80", cReplacement, 1},
        {"overlong slash", "\xC0\xAF", cReplacement + cReplacement, 2},
        {"truncated at end", "ab\xE2\x82", "ab" + cReplacement, 3},
        {"truncated before ascii", "\xE2\x82" "A", cReplacement + "A", 2},
        {"surrogate", "\xED\xA0\x80", cReplacement + cReplacement + cReplacement, 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", cReplacement + cReplacement + cReplacement + cReplacement, 4},
        {"empty", "", "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same bytes go in by several routes, so that the repair can't be present in one and
        // missing in another.
        QelUnicodeString built(c.input.c_str(), static_cast<int>(c.input.size()));
        EXPECT_EQ(built.UTF8(), c.expected);
        EXPECT_EQ(built.GetLengthInChar(), c.chars);
        EXPECT_TRUE(IsValidUtf8(built.UTF8()));

        QelUnicodeString fromUtf8;
        // Malformed input is repaired, not refused, so the answer is still 0.
        EXPECT_EQ(fromUtf8.BuildFromUTF8(c.input.data(), static_cast<int>(c.input.size())), 0);
        EXPECT_EQ(fromUtf8.UTF8(), c.expected);

        QelUnicodeString fromQelString(QelString(c.input.c_str(), static_cast<int>(c.input.size())));
        EXPECT_EQ(fromQelString.UTF8(), c.expected);

        // Only validity is checked here; the exact replacements are compared for the other routes.
        QelUnicodeString appended("x");
        appended.Append(c.input.c_str());
        EXPECT_TRUE(IsValidUtf8(appended.UTF8()));
    }
}

TEST(QelUnicodeString, NullAndEmptyInputs)
{
    // The cast selects the const char* overload, which a bare nullptr would leave ambiguous or
    // open to another one.
    QelUnicodeString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.IsNull(), 1);
    EXPECT_STREQ(fromNull.CastToCharPtr(), "");
    // A length given with a null pointer must not lead to a read.
    QelUnicodeString sized(nullptr, 5);
    EXPECT_EQ(sized.IsNull(), 1);
    QelUnicodeString text("abc");
    text = static_cast<const char*>(nullptr);
    EXPECT_EQ(text.IsNull(), 1);
    // Null input counts as an empty text and so as success, whatever the length says.
    EXPECT_EQ(text.BuildFromUTF8(nullptr, 3), 0);
    EXPECT_EQ(text.IsNull(), 1);
    text.Append(static_cast<const char*>(nullptr));
    EXPECT_EQ(text.IsNull(), 1);
    EXPECT_EQ(text.SubString(0, 3).IsNull(), 1);
    EXPECT_LT(text.SearchSubString(QelUnicodeString("a")), 0);
    EXPECT_EQ(text.ReplaceAll(QelUnicodeString("a"), QelUnicodeString("b")), 0);
    // Start values that a failed conversion has to leave alone.
    int i = 7;
    double d = 7.0;
    EXPECT_EQ(text.ConvertToNum(&i, "%d"), 0);
    EXPECT_EQ(text.ConvertToNum(&d, "%le"), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 7.0);
}

TEST(QelUnicodeString, AppendingItsOwnBytes)
{
    // The appended bytes lie in the text's own buffer, which may move.
    QelUnicodeString text("\xC3\xA9t\xC3\xA9");
    text.Append(text.CastToCharPtr());
    EXPECT_EQ(text.UTF8(), "\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9");
    QelUnicodeString cut("\xC3\xA9" "abcdefghijklmnopqrstuvwxyz");
    // Skipping the first byte leaves a lone A9, a continuation byte without its lead, which
    // becomes one replacement character while the letters after it are kept.
    cut.Append(cut.CastToCharPtr() + 1); // starts inside a character
    EXPECT_EQ(cut.UTF8(), "\xC3\xA9" "abcdefghijklmnopqrstuvwxyz" + cReplacement + "abcdefghijklmnopqrstuvwxyz");
    QelUnicodeString twice("ab");
    // Source and target are the same object, so the length to copy must be fixed before the text
    // grows.
    twice.Append(twice);
    EXPECT_EQ(twice.UTF8(), "abab");
}

TEST(QelUnicodeString, AppendCodePointRefusesSurrogatesAndOutOfRange)
{
    // One code point for each UTF-8 length from one to four bytes, then both ends of the surrogate
    // range and the first value past the Unicode limit.
    const struct
    {
        unsigned int code;
        std::string expected;
    } cases[] = {
        {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, cReplacement}, {0xDFFF, cReplacement}, {0x110000, cReplacement},
    };
    for (const auto& c : cases)
    {
        QelUnicodeString text;
        text.Append(QelUnicodeChar(c.code));
        EXPECT_EQ(text.UTF8(), c.expected) << c.code;
    }
    QelUnicodeString latin;
    // Where char is signed this value is negative; widening it without going through unsigned char
    // would give 0xFFFFFFE9 instead of 0xE9.
    latin.Append(QelUnicodeChar('\xE9')); // an 8-bit char is its own code point
    EXPECT_EQ(latin.UTF8(), "\xC3\xA9");
}

TEST(QelUnicodeString, PositionsCountCharacters)
{
    // "é" is two bytes: every position below must count it as one.
    QelUnicodeString text("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC t\xC3\xA9");
    // Eight characters: é, t, é, space, €, space, t, é. In bytes that is 2+1+2+1+3+1+1+2 = 13.
    EXPECT_EQ(text.GetLengthInChar(), 8);
    EXPECT_EQ(text.GetLengthInByte(), 13);
    EXPECT_EQ(text.SubString(0, 3).UTF8(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text.SubString(4, 1).UTF8(), "\xE2\x82\xAC");
    // A length that runs past the end is cut to what is there, and a start past the end gives a
    // null text.
    EXPECT_EQ(text.SubString(6, 100).UTF8(), "t\xC3\xA9");
    EXPECT_EQ(text.SubString(20, 2).IsNull(), 1);
    // A negative start uses up part of the length: positions -2, -1 and 0 are asked for and only 0
    // exists, so one character comes back.
    EXPECT_EQ(text.SubString(-2, 3).UTF8(), "\xC3\xA9");
    EXPECT_EQ(text.SubString(2, 0).IsNull(), 1);
    // Negative starts at the ends of the int range clamp without overflow.
    EXPECT_EQ(text.SubString(-1, INT_MIN).IsNull(), 1);
    // Start plus length is -1 here, so the range ends before the text begins. Negating INT_MIN to
    // clamp it would overflow.
    EXPECT_EQ(text.SubString(INT_MIN, INT_MAX).IsNull(), 1);
    EXPECT_EQ(text.SubString(INT_MIN, 5).IsNull(), 1);
    EXPECT_EQ(text.SubString(-1, INT_MAX).UTF8(), text.UTF8());
    // Covers -2 and -1 only, so nothing of the text is reached.
    EXPECT_EQ(text.SubString(-2, 2).IsNull(), 1);

    QelUnicodeString te("t\xC3\xA9");
    // The second argument is the start position and the third says which occurrence is wanted.
    // "té" stands at 1 and 6, so the second match from 0 and the first match from 2 are both 6.
    EXPECT_EQ(text.SearchSubString(te, 0, 1), 1);
    EXPECT_EQ(text.SearchSubString(te, 2, 1), 6);
    EXPECT_EQ(text.SearchSubString(te, 0, 2), 6);
    EXPECT_LT(text.SearchSubString(te, 7, 1), 0);
    EXPECT_LT(text.SearchSubString(QelUnicodeString("zz"), 0, 1), 0);
    // An empty pattern is never found, although it could be said to match anywhere.
    EXPECT_LT(text.SearchSubString(QelUnicodeString(), 0, 1), 0);
    EXPECT_EQ(text.SearchSubString(te, -5, 1), 1);

    QelUnicodeString resized(text);
    resized.Resize(3);
    EXPECT_EQ(resized.UTF8(), "\xC3\xA9t\xC3\xA9");
    // Growing from 3 to 5 characters appends the fill character twice, six bytes in this case; the
    // size counts characters, not bytes.
    resized.Resize(5, QelUnicodeChar(0x20ACu));
    EXPECT_EQ(resized.UTF8(), "\xC3\xA9t\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC");
    resized.Resize(0, ' ', 1);
    EXPECT_EQ(resized.IsNull(), 1);
}

TEST(QelUnicodeString, EditingOperations)
{
    QelUnicodeString text("a.b.c");
    // The answer is the number of replacements. The new text is longer than the old one, so later
    // matches move while the work goes on.
    EXPECT_EQ(text.ReplaceAll(QelUnicodeString("."), QelUnicodeString("::")), 2);
    EXPECT_EQ(text.UTF8(), "a::b::c");
    // An empty pattern must change nothing; taken as a match at each position it could loop
    // without end.
    EXPECT_EQ(text.ReplaceAll(QelUnicodeString(""), QelUnicodeString("x")), 0);
    EXPECT_EQ(text.ReplaceAll(QelUnicodeString("::"), QelUnicodeString()), 2);
    EXPECT_EQ(text.UTF8(), "abc");

    // Mode 1 strips the front, 2 the end and 3 both. A text made only of the stripped character
    // ends up empty.
    const struct
    {
        const char* input;
        int mode;
        const char* expected;
    } strips[] = {
        {"  ab c  ", 3, "ab c"}, {"  ab  ", 1, "ab  "}, {"  ab  ", 2, "  ab"}, {"    ", 3, ""}, {"", 3, ""},
    };
    for (const auto& s : strips)
    {
        QelUnicodeString t(s.input);
        t.Strip(s.mode, ' ');
        EXPECT_EQ(t.UTF8(), s.expected) << '"' << s.input << "\" mode " << s.mode;
    }

    // Only ASCII letters change case; é keeps its two bytes.
    QelUnicodeString upper("abc \xC3\xA9z");
    upper.ToUpper();
    EXPECT_EQ(upper.UTF8(), "ABC \xC3\xA9Z");

    QelUnicodeString a("abc"), b("abd"), a2("abc");
    // Compare answers 1 for equal and 0 for different, the reverse of strcmp's zero for equality.
    EXPECT_EQ(a.Compare(a2), 1);
    EXPECT_EQ(a.Compare(b), 0);
    EXPECT_EQ(a == a2, 1);
    EXPECT_EQ(a != b, 1);
    EXPECT_EQ(a <= b, 1);
    EXPECT_EQ(b <= a, 0);
    EXPECT_EQ(a <= a2, 1);
    // Code point order: U+00E9 comes after 'z'.
    EXPECT_EQ(QelUnicodeString("z") < QelUnicodeString("\xC3\xA9"), 1);
    EXPECT_EQ(a.ConvertToChar() == QelString("abc"), 1);
}

TEST(QelUnicodeString, ConvertToUTF8FitsOrRefuses)
{
    QelUnicodeString text("\xC3\xA9t\xC3\xA9");
    char buffer[16];
    // The answer counts the bytes without the closing null, so the buffer needs one more than the
    // result: 6 for these 5 bytes.
    EXPECT_EQ(text.ConvertToUTF8(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text.ConvertToUTF8(buffer, 6), 5);  // exactly the bytes and the null
    EXPECT_EQ(text.ConvertToUTF8(buffer, 5), -1); // no room for the null
    EXPECT_EQ(text.ConvertToUTF8(nullptr, 16), -1);
    EXPECT_EQ(text.ConvertToUTF8(buffer, 0), -1);
}

// Whatever BuildFromNum writes must be what printf writes in the "C" locale.
TEST(QelUnicodeString, BuildFromNumMatchesPrintfInC)
{
    // %g keeps six significant digits, so 1234567 becomes 1.23457e+06, and it drops trailing
    // zeros, so 2.5 stays "2.5" where %f writes 2.500000. The l in %le, %lf and %lg makes no
    // difference when printing a double.
    const struct
    {
        double value;
        const char* format;
        const char* expected;
    } doubles[] = {
        {1234567.0, "%g", "1.23457e+06"}, {0.1, "%g", "0.1"}, {-5.0, "%g", "-5"}, {1.0, "%g", "1"},
        {2.5, "%g", "2.5"}, {1e-5, "%g", "1e-05"}, {0.0, "%g", "0"}, {2.5, "%e", "2.500000e+00"},
        {2.5, "%le", "2.500000e+00"}, {2.5, "%f", "2.500000"}, {2.5, "%lf", "2.500000"}, {2.5, "%lg", "2.5"},
        {0.1, "%.17g", "0.10000000000000001"}, {1e300, "%g", "1e+300"},
    };
    for (const auto& c : doubles)
    {
        QelUnicodeString text;
        EXPECT_EQ(text.BuildFromNum(c.value, c.format), 0);
        EXPECT_EQ(text.UTF8(), c.expected) << c.format << ' ' << c.value;
    }
    // The smallest int is written as a subtraction because 2147483648 doesn't fit an int. With %u
    // and %X the value -1 shows its unsigned form, 4294967295 or FFFFFFFF.
    const struct
    {
        int value;
        const char* format;
        const char* expected;
    } ints[] = {
        {-5, "%d", "-5"}, {0, "%d", "0"}, {2147483647, "%d", "2147483647"}, {-2147483647 - 1, "%i", "-2147483648"},
        {-1, "%u", "4294967295"}, {255, "%x", "ff"}, {255, "%X", "FF"}, {255, "%8X", "      FF"},
        {255, "%08X", "000000FF"}, {255, "%0.8X", "000000FF"}, {-1, "%X", "FFFFFFFF"},
    };
    for (const auto& c : ints)
    {
        QelUnicodeString text;
        EXPECT_EQ(text.BuildFromNum(c.value, c.format), 0);
        EXPECT_EQ(text.UTF8(), c.expected) << c.format << ' ' << c.value;
    }
}

TEST(QelUnicodeString, BuildFromNumRefusesUnknownFormats)
{
    // A caller's format is never used as a printf format: anything outside
    // the accepted list, "%s" and "%n" included, is refused.
    const char* const refused[] = {"%s", "%n", "%d%d", "%ld", "x%d", "", "%.3g"};
    for (const char* format : refused)
    {
        // The text starts filled to show that a refusal clears it instead of leaving the old
        // content.
        QelUnicodeString text("kept?");
        EXPECT_EQ(text.BuildFromNum(5, format), -1) << format;
        EXPECT_EQ(text.IsNull(), 1) << format;
        QelUnicodeString other("kept?");
        // The double overload has to refuse the same list. "%.3g" is a good printf format and is
        // still refused, because the list of accepted formats decides, not what printf could
        // handle.
        EXPECT_EQ(other.BuildFromNum(5.0, format), -1) << format;
        EXPECT_EQ(other.IsNull(), 1) << format;
    }
    QelUnicodeString text;
    EXPECT_EQ(text.BuildFromNum(5, nullptr), -1);
    EXPECT_EQ(text.BuildFromNum(5.0, nullptr), -1);
}

TEST(QelUnicodeString, ConvertToNumReadsLikeScanfInC)
{
    // Leading blanks are skipped and don't count towards the width: "%8X" reads all eight digits
    // of "  00000010" and gives 16, but stops before the final 99 of "1234ABCD99". Reading ends at
    // the first character that doesn't fit, so "-7x" gives -7.
    const struct
    {
        const char* text;
        const char* format;
        int ok;
        int expected;
    } ints[] = {
        {"42", "%d", 1, 42}, {"  42", "%d", 1, 42}, {"\t-7x", "%d", 1, -7}, {"+3", "%d", 1, 3},
        {"12 34", "%d", 1, 12}, {"abc", "%d", 0, 0}, {"", "%d", 0, 0}, {"   ", "%d", 0, 0}, {"-", "%d", 0, 0},
        {"ff", "%X", 1, 255}, {"0x1F", "%x", 1, 31}, {"1234ABCD99", "%8X", 1, 0x1234ABCD},
        {"  00000010", "%8X", 1, 16}, {"zz", "%8X", 0, 0}, {"0x10", "%i", 1, 16}, {"17", "%u", 1, 17},
        {"5", "%s", 0, 0}, {"5", "%ld", 0, 0},
    };
    for (const auto& c : ints)
    {
        // No row expects -999, so a failed conversion that writes anything to the target is
        // noticed.
        int value = -999;
        QelUnicodeString text(c.text);
        EXPECT_EQ(text.ConvertToNum(&value, c.format), c.ok) << '"' << c.text << "\" " << c.format;
        EXPECT_EQ(value, c.ok ? c.expected : -999) << '"' << c.text << "\" " << c.format;
    }
    // The comma in "2,5" ends the number and 2.0 is a success, not an error. The expected values
    // are exact in binary, so plain equality is enough.
    const struct
    {
        const char* text;
        const char* format;
        int ok;
        double expected;
    } doubles[] = {
        {"2.5", "%le", 1, 2.5}, {"  -0.125e2", "%le", 1, -12.5}, {"2,5", "%le", 1, 2.0}, {"1e3", "%lf", 1, 1000.0},
        {"+.5", "%lg", 1, 0.5}, {"x1", "%le", 0, 0.0}, {"", "%le", 0, 0.0}, {".", "%le", 0, 0.0},
        {"3", "%g", 1, 3.0}, {"3", "%d", 0, 0.0},
    };
    for (const auto& c : doubles)
    {
        double value = -999.0;
        QelUnicodeString text(c.text);
        EXPECT_EQ(text.ConvertToNum(&value, c.format), c.ok) << '"' << c.text << "\" " << c.format;
        EXPECT_EQ(value, c.ok ? c.expected : -999.0) << '"' << c.text << "\" " << c.format;
    }
    QelUnicodeString five("5");
    EXPECT_EQ(five.ConvertToNum(static_cast<int*>(nullptr), "%d"), 0);
    EXPECT_EQ(five.ConvertToNum(static_cast<double*>(nullptr), "%le"), 0);
}

// A host that switched to a locale with a decimal comma still gets "2.5".
TEST(QelUnicodeString, NumbersKeepTheCFormUnderACommaLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    char native[32];
    // Without this check the test could pass under a locale that uses a point and prove nothing.
    std::snprintf(native, sizeof native, "%g", 2.5);
    ASSERT_STREQ(native, "2,5"); // the locale really is in force

    QelUnicodeString text;
    ASSERT_EQ(text.BuildFromNum(2.5, "%g"), 0);
    EXPECT_EQ(text.UTF8(), "2.5");
    ASSERT_EQ(text.BuildFromNum(1234567.0, "%g"), 0);
    EXPECT_EQ(text.UTF8(), "1.23457e+06");
    ASSERT_EQ(text.BuildFromNum(0.5, "%f"), 0);
    EXPECT_EQ(text.UTF8(), "0.500000");

    double value = 0;
    EXPECT_EQ(QelUnicodeString("2.5").ConvertToNum(&value, "%le"), 1);
    EXPECT_EQ(value, 2.5);
    // Even while the locale writes commas, the comma must end the number: 2.0, not 2.5.
    EXPECT_EQ(QelUnicodeString("2,5").ConvertToNum(&value, "%le"), 1);
    EXPECT_EQ(value, 2.0);
    int i = 0;
    EXPECT_EQ(QelUnicodeString(" -12").ConvertToNum(&i, "%d"), 1);
    EXPECT_EQ(i, -12);
}

TEST(QelString, BytesAndKeys)
{
    // QelString takes the same strip modes and fill rules as the Unicode class.
    QelString text("  key ");
    text.Strip(3, ' ');
    EXPECT_STREQ(text.CastToCharPtr(), "key");
    EXPECT_EQ(text.GetLengthInChar(), 3);
    text.Resize(5, '-');
    EXPECT_STREQ(text.CastToCharPtr(), "key--");
    text.Resize(2);
    EXPECT_STREQ(text.CastToCharPtr(), "ke");
    // A negative size empties the text.
    text.Resize(-1);
    EXPECT_EQ(text.IsNull(), 1);

    EXPECT_EQ(QelString(static_cast<const char*>(nullptr)).IsNull(), 1);
    // The length argument cuts the input, so only "ab" is kept.
    EXPECT_EQ(QelString("abc", 2) == QelString("ab"), 1);
    EXPECT_EQ(QelString("a") != QelString("b"), 1);
    EXPECT_EQ(QelString("a") < QelString("b"), 1);
    QelString joined("a");
    // Append returns the object itself, so the chained calls all change joined; the null at the
    // end adds nothing.
    joined.Append("b").Append(QelString("c")).Append(static_cast<const char*>(nullptr));
    EXPECT_STREQ(joined.CastToCharPtr(), "abc");

    // The hash is part of stable behaviour: equal texts, equal keys, on every
    // run; different texts spread.
    EXPECT_EQ(QelString("OID-1").ComputeHashKey(), QelString("OID-1").ComputeHashKey());
    // This check and the one before it only compare keys with each other; the last one pins an
    // actual number and so catches a changed starting value.
    EXPECT_NE(QelString("OID-1").ComputeHashKey(), QelString("OID-2").ComputeHashKey());
    EXPECT_EQ(QelString("").ComputeHashKey(), 2166136261u);
}

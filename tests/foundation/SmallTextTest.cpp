// Both text classes hold short texts in place and longer ones on the heap;
// these cases walk every operation across the lengths where the form
// changes (15/16 bytes for QelUnicodeString, 23/24 for QelString).

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
const std::vector<std::size_t> cLengths = {0, 1, 14, 15, 16, 22, 23, 24, 100, 100000};

// Distinct ASCII bytes, so that a shifted or truncated copy shows.
std::string Bytes(std::size_t length)
{
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + i % 23);
    return text;
}

template <class T>
T Make(const std::string& bytes)
{
    return T(bytes.data(), static_cast<int>(bytes.size()));
}

// The held bytes, checked against the terminator the C view promises and
// against a fresh text of the same bytes (whatever form either has).
template <class T>
std::string Held(const T& text)
{
    const std::string_view view = text.View();
    EXPECT_EQ(text.CastToCharPtr(), view.data());
    EXPECT_EQ(text.CastToCharPtr()[view.size()], '\0');
    const std::string bytes(view);
    const T fresh = Make<T>(bytes);
    EXPECT_EQ(text == fresh, 1);
    EXPECT_EQ(fresh == text, 1);
    EXPECT_EQ(text != fresh, 0);
    return bytes;
}

template <class T>
class SmallText : public ::testing::Test
{
};
using TextTypes = ::testing::Types<QelString, QelUnicodeString>;
TYPED_TEST_SUITE(SmallText, TextTypes);
} // namespace

TYPED_TEST(SmallText, ConstructCopyAndMoveAtEveryLength)
{
    for (std::size_t length : cLengths)
    {
        SCOPED_TRACE(length);
        const std::string bytes = Bytes(length);
        TypeParam text = Make<TypeParam>(bytes);
        EXPECT_EQ(Held(text), bytes);
        EXPECT_EQ(TypeParam(bytes.c_str()) == text, 1);

        TypeParam copy(text);
        EXPECT_EQ(Held(copy), bytes);
        // The copy is a text of its own.
        copy.Append("!");
        EXPECT_EQ(Held(text), bytes);

        TypeParam moved(std::move(copy));
        EXPECT_EQ(Held(moved), bytes + "!");
        EXPECT_EQ(copy.IsNull(), 1);
        EXPECT_EQ(Held(copy), "");

        TypeParam& same = text;
        text = same;
        EXPECT_EQ(Held(text), bytes);
        text = std::move(same);
        EXPECT_EQ(Held(text), bytes);
    }
}

TYPED_TEST(SmallText, AssignmentBetweenEveryPairOfLengths)
{
    for (std::size_t from : cLengths)
        for (std::size_t to : cLengths)
        {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            const std::string source = Bytes(from);
            const std::string former(to, 'z');
            TypeParam a = Make<TypeParam>(former);
            const TypeParam b = Make<TypeParam>(source);
            a = b;
            EXPECT_EQ(Held(a), source);
            EXPECT_EQ(Held(b), source);

            TypeParam c = Make<TypeParam>(former);
            TypeParam d = Make<TypeParam>(source);
            c = std::move(d);
            EXPECT_EQ(Held(c), source);
            EXPECT_EQ(d.IsNull(), 1);
            // A text emptied by a move is usable again.
            d = c;
            EXPECT_EQ(Held(d), source);

            TypeParam e = Make<TypeParam>(former);
            e = source.c_str();
            EXPECT_EQ(Held(e), source);
        }
}

TYPED_TEST(SmallText, AppendGrowsAcrossTheBoundary)
{
    TypeParam text;
    std::string expected;
    for (int i = 0; i < 300; ++i)
    {
        const char piece[2] = {static_cast<char>('a' + i % 26), 0};
        text.Append(piece);
        expected += piece;
        ASSERT_EQ(Held(text), expected) << i;
    }
    // Appending its own bytes, in place and on the heap.
    for (std::size_t length : cLengths)
    {
        SCOPED_TRACE(length);
        const std::string bytes = Bytes(length);
        TypeParam self = Make<TypeParam>(bytes);
        self.Append(self);
        EXPECT_EQ(Held(self), bytes + bytes);
        TypeParam inner = Make<TypeParam>(bytes);
        inner.Append(inner.CastToCharPtr() + length / 2);
        EXPECT_EQ(Held(inner), bytes + bytes.substr(length / 2));
    }
}

TYPED_TEST(SmallText, ResizeDownAndUpAcrossTheBoundary)
{
    for (std::size_t from : cLengths)
        for (std::size_t to : cLengths)
        {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            const std::string bytes = Bytes(from);
            TypeParam text = Make<TypeParam>(bytes);
            text.Resize(static_cast<int>(to), '-');
            std::string expected = bytes;
            expected.resize(to, '-');
            EXPECT_EQ(Held(text), expected);
            // And back to the first length.
            text.Resize(static_cast<int>(from), '-');
            expected.resize(from, '-');
            EXPECT_EQ(Held(text), expected);
        }
}

TYPED_TEST(SmallText, StripAcrossTheBoundary)
{
    for (std::size_t length : cLengths)
    {
        SCOPED_TRACE(length);
        const std::string bytes = Bytes(length);
        TypeParam text = Make<TypeParam>("   " + bytes + "  ");
        text.Strip(3, ' ');
        EXPECT_EQ(Held(text), bytes);
    }
}

TEST(SmallTextForms, UnicodeSubStringAndReplaceAllAcrossTheBoundary)
{
    for (std::size_t length : cLengths)
        for (std::size_t start : {std::size_t(0), std::size_t(1), std::size_t(14), std::size_t(16)})
            for (std::size_t count : {std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(200)})
            {
                SCOPED_TRACE(std::to_string(length) + " at " + std::to_string(start) + " for " +
                             std::to_string(count));
                const std::string bytes = Bytes(length);
                const QelUnicodeString text = Make<QelUnicodeString>(bytes);
                const std::string expected = start < length ? bytes.substr(start, count) : std::string();
                EXPECT_EQ(Held(text.SubString(static_cast<int>(start), static_cast<int>(count))), expected);
            }

    // Every 'a' grows to three bytes and back: texts cross the boundary both
    // ways, and a replacement may hold the pattern itself.
    for (std::size_t length : cLengths)
    {
        SCOPED_TRACE(length);
        const std::string bytes = Bytes(length);
        std::string grown;
        int as = 0;
        for (char c : bytes)
        {
            grown += c == 'a' ? std::string("a<>") : std::string(1, c);
            as += c == 'a';
        }
        QelUnicodeString text = Make<QelUnicodeString>(bytes);
        EXPECT_EQ(text.ReplaceAll("a", "a<>"), as);
        EXPECT_EQ(Held(text), grown);
        EXPECT_EQ(text.ReplaceAll("a<>", "a"), as);
        EXPECT_EQ(Held(text), bytes);
    }
}

// A 3-byte character at bytes 13..15 of a QelUnicodeString (the last in
// place byte is 14) and at bytes 22..24 of a QelString.
TEST(SmallTextForms, MultiByteCharacterStraddlingTheBoundary)
{
    const std::string euro = "\xE2\x82\xAC";
    const std::string head(13, 'h');
    QelUnicodeString text((head + euro).c_str());
    EXPECT_EQ(text.GetLengthInByte(), 16);
    EXPECT_EQ(text.GetLengthInChar(), 14);
    EXPECT_EQ(Held(text.SubString(13, 1)), euro);
    EXPECT_EQ(text.SearchSubString(QelUnicodeString(euro.c_str())), 13);

    QelUnicodeString built(head.c_str());
    built.Append(QelUnicodeChar(0x20ACu));
    EXPECT_EQ(built == text, 1);

    QelUnicodeString cut(text);
    cut.Resize(13);
    EXPECT_EQ(Held(cut), head);
    cut.Resize(15, QelUnicodeChar(0x20ACu));
    EXPECT_EQ(Held(cut), head + euro + euro);

    // The character cut after its first byte: the lone byte is replaced.
    QelUnicodeString truncated;
    truncated.BuildFromUTF8((head + euro).data(), 14);
    EXPECT_EQ(Held(truncated), head + "\xEF\xBF\xBD");
    // The same cut appended to a text in place.
    QelUnicodeString appended(head.c_str());
    appended.Append((std::string("\xE2") + "x").c_str());
    EXPECT_EQ(Held(appended), head + "\xEF\xBF\xBD" + "x");

    const std::string oidHead(22, 'o');
    QelString bytes((oidHead + euro).c_str());
    EXPECT_EQ(bytes.GetLengthInChar(), 25);
    EXPECT_EQ(Held(QelUnicodeString(bytes)), oidHead + euro);
    EXPECT_EQ(Held(text.ConvertToChar()), head + euro);
}

TEST(SmallTextForms, TooLongAResizeLeavesTheText)
{
    // INT_MAX characters of three bytes each cannot be held.
    QelUnicodeString text("kept");
    text.Resize(INT_MAX, QelUnicodeChar(0x20ACu));
    EXPECT_EQ(Held(text), "kept");
}

TEST(SmallTextForms, OidKeysKeepTheirValues)
{
    // Keys are kept in files and indexes: the values must never change.
    EXPECT_EQ(QelString("0123456789ABCDEF").ComputeHashKey(), 3922431741u);
    EXPECT_EQ(QelString("0123456789ABCDEF0123").ComputeHashKey(), 4131456265u);
    EXPECT_EQ(QelString("0123456789ABCDEF01234567").ComputeHashKey(), 340917781u);
    EXPECT_EQ(QelString(std::string(100, 'x').c_str()).ComputeHashKey(), 2888067797u);
}

// The number texts of reports are formatted without printf; they must be
// exactly what printf gives in the "C" locale ("%d" for integers; for floats
// "%.Pg" with the fewest digits P from six on that read back to the same
// double, which is "%g" itself whenever "%g" reads back), since reports are
// compared byte for byte and read back.

#include "TarvelStreamText.h"

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelValue.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

std::string PrintfSix(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool ReadsBack(const std::string& text, double value)
{
    const double back = std::strtod(text.c_str(), nullptr);
    return std::memcmp(&back, &value, sizeof back) == 0;
}

// Whether some decimal of count significant digits reads back to value: the
// nearest one ("%.*e") or one of its two neighbours (near a power of two the
// double's spacing differs on its two sides).
bool SomeDigitsReadBack(double value, int count)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", count - 1, value);
    if (ReadsBack(text, value))
        return true;
    std::string mantissa;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            mantissa += *p;
    const long long digits = std::stoll(mantissa);
    const int exponent = std::atoi(p + 1) - (count - 1);
    for (const long long neighbour : {digits - 1, digits + 1})
    {
        std::snprintf(text, sizeof text, "%llde%d", neighbour, exponent);
        if (ReadsBack(text, value))
            return true;
    }
    return false;
}

// What a float's text must be, checked independently of the formatter: the
// "%g" text when that reads back; otherwise a text that reads back, has the
// fewest significant digits that any reading-back text has, and is laid out
// as "%.Pg" lays out those P digits. Empty when text is right.
std::string Wrong(double value, const std::string& text)
{
    const std::string six = PrintfSix(value);
    if (std::isnan(value) || ReadsBack(six, value))
        return text == six ? std::string() : "expected " + six;
    if (!ReadsBack(text, value))
        return "does not read back";
    int count = 0;
    bool significant = false;
    for (const char c : text)
    {
        if (c == 'e')
            break;
        significant = significant || (c >= '1' && c <= '9');
        count += significant && c >= '0' && c <= '9';
    }
    if (count <= 6 || SomeDigitsReadBack(value, count - 1))
        return "not the fewest digits";
    char layout[64];
    std::snprintf(layout, sizeof layout, "%.*Lg", count, std::strtold(text.c_str(), nullptr));
    return text == layout ? std::string() : std::string("laid out unlike ") + layout;
}

std::string Fast(double value)
{
    char text[TarvelStreamText::cNumberRoom];
    const unsigned int length = TarvelStreamText::FormatDouble(value, text);
    return std::string(text, length);
}

double FromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(NumberText, DoubleMatchesPrintfOnEdgeValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,
                             -0.0,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             DBL_MIN,
                             DBL_MIN / 3,
                             DBL_MAX,
                             -DBL_MAX,
                             inf,
                             -inf,
                             1e-5,
                             1e-4,
                             9.99999e-5,
                             9.999995e-5,
                             0.0001,
                             0.1,
                             0.2,
                             0.3,
                             0.25,
                             0.5,
                             1.0,
                             -1.0,
                             123456.0,
                             1234567.0,
                             999999.0,
                             999999.4,
                             999999.5,
                             999999.6,
                             1e6,
                             1e15,
                             1e16,
                             1e17,
                             1e19,
                             1e20,
                             9.2233720368547758e18,   // 2^63
                             1.8446744073709552e19,   // 2^64
                             3.7252902984619141e-9,   // 2^-28
                             1.8626451492309570e-9,   // 2^-29
                             0.000123456789,
                             1.0000005,
                             1.0000015,
                             2.5e-7,
                             12345.65,
                             12345.75,
                             0.125,
                             1.5,
                             2.5,
                             100000.5,
                             100001.5,
                             -3.14159265358979,
                             FromBits(0x3FEFFFFFFFFFFFFFull),   // just below 1
                             FromBits(0x3FF0000000000001ull)};  // just above 1
    for (const double value : values)
        EXPECT_EQ(Wrong(value, Fast(value)), "") << Fast(value);
    // Powers of two, where the spacing below a value is half the spacing
    // above it, and their neighbours.
    for (int exponent = -90; exponent <= 70; ++exponent)
    {
        const double power = std::ldexp(1.0, exponent);
        for (const double value : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300)})
            EXPECT_EQ(Wrong(value, Fast(value)), "") << Fast(value);
    }
}

// Values whose "%g" text reads back keep it byte for byte; the others get
// the digits they need, and every text reads back to the same double
// through the value's own reading.
TEST(NumberText, DoubleKeepsPrintfTextWhenItReadsBackAndGrowsOtherwise)
{
    const struct
    {
        double value;
        const char* text;
        bool printfKeeps;
    } rows[] = {{2.5, "2.5", true},
                {0.1, "0.1", true},
                {12.0, "12", true},
                {123456.0, "123456", true},
                {1e20, "1e+20", true},
                {1e-7, "1e-07", true},
                {-0.000123456, "-0.000123456", true},
                {1234567.0, "1234567", false},
                {0.1234567, "0.1234567", false},
                {-1234567.0, "-1234567", false},
                {123456789012.0, "123456789012", false},
                {12345678.9, "12345678.9", false},
                {1.0 / 3.0, "0.3333333333333333", false},
                {0.30000000000000004, "0.30000000000000004", false},
                {1.5e-7 + 1e-20, "1.5000000000001e-07", false},
                {DBL_MAX, "1.7976931348623157e+308", false},
                {std::numeric_limits<double>::denorm_min(), "4.94066e-324", true},
                {FromBits(0x3FF0000000000001ull), "1.0000000000000002", false}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(Fast(row.value), row.text);
        EXPECT_EQ(PrintfSix(row.value) == row.text, row.printfKeeps) << row.text;
        TarvelValue value;
        value.SetValue(0.0);
        ASSERT_EQ(value.SetDoubleFromString(QelUnicodeString(row.text)), 0) << row.text;
        double back = 0.0;
        value.GetValue(back);
        EXPECT_EQ(std::memcmp(&back, &row.value, sizeof back), 0) << row.text;
    }
}

TEST(NumberText, DoubleMatchesPrintfOnNotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Fast(nan), PrintfSix(nan));
    EXPECT_EQ(Fast(-nan), PrintfSix(-nan));
    EXPECT_EQ(Fast(std::copysign(nan, -1.0)), PrintfSix(std::copysign(nan, -1.0)));
}

TEST(NumberText, DoubleMatchesPrintfOnManyValues)
{
    std::mt19937_64 random(20261222);
    // Values of every exponent, of the magnitudes reports hold, halves and
    // near-ties of six digits, and multiples of common steps.
    for (int i = 0; i < 200000; ++i)
    {
        const double any = FromBits(random());
        ASSERT_EQ(Wrong(any, Fast(any)), "") << Fast(any);
        const double common = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 100);
        ASSERT_EQ(Wrong(common, Fast(common)), "") << Fast(common);
        const double tie = (static_cast<double>(random() % 100000000) + 0.5) / 100.0;
        ASSERT_EQ(Wrong(tie, Fast(tie)), "") << Fast(tie);
        const double step = static_cast<double>(i) * 0.25 - 1000.0;
        ASSERT_EQ(Wrong(step, Fast(step)), "") << Fast(step);
        const double tenth = static_cast<double>(i) * 0.1;
        ASSERT_EQ(Wrong(tenth, Fast(tenth)), "") << Fast(tenth);
    }
}

TEST(NumberText, IntegerMatchesPrintf)
{
    std::vector<int> values = {0, INT_MAX, INT_MIN, INT_MIN + 1, 123456789};
    // Every digit count, at both of its ends, with both signs.
    for (long long power = 10; power <= 1000000000LL; power *= 10)
        for (const long long v : {power - 1, power, power + 1})
        {
            values.push_back(static_cast<int>(v));
            values.push_back(static_cast<int>(-v));
        }
    for (const int value : values)
    {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d", value);
        char text[TarvelStreamText::cNumberRoom];
        const unsigned int length = TarvelStreamText::FormatInt(value, text);
        EXPECT_EQ(std::string(text, length), expected);
    }
}

TEST(NumberText, ValueTextsAreThePrintfTexts)
{
    const double reals[] = {0.0, -0.0, 0.25, 1e-5, 1234567.0, DBL_MAX, std::numeric_limits<double>::infinity()};
    for (const double real : reals)
    {
        TarvelValue value;
        value.SetValue(real);
        EXPECT_EQ(Wrong(real, value.ToString().UTF8()), "");
    }
    const int numbers[] = {0, -7, INT_MAX, INT_MIN};
    for (const int number : numbers)
    {
        TarvelValue value;
        value.SetValue(number);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d", number);
        EXPECT_EQ(value.ToString().UTF8(), expected);
    }
}

} // namespace

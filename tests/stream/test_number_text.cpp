// The number texts of reports are formatted without printf; they must be
// exactly what printf gives in the "C" locale ("%g" for floats, "%d" for
// integers), since reports are compared byte for byte and read back.

#include "TarvelStreamText.h"

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelValue.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

std::string Printf(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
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
        EXPECT_EQ(Fast(value), Printf(value)) << "bits of the value differ for " << Printf(value);
}

TEST(NumberText, DoubleMatchesPrintfOnNotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Fast(nan), Printf(nan));
    EXPECT_EQ(Fast(-nan), Printf(-nan));
    EXPECT_EQ(Fast(std::copysign(nan, -1.0)), Printf(std::copysign(nan, -1.0)));
}

TEST(NumberText, DoubleMatchesPrintfOnManyValues)
{
    std::mt19937_64 random(20261222);
    // Values of every exponent, of the magnitudes reports hold, halves and
    // near-ties of six digits, and multiples of common steps.
    for (int i = 0; i < 200000; ++i)
    {
        const double any = FromBits(random());
        ASSERT_EQ(Fast(any), Printf(any));
        const double common = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 100);
        ASSERT_EQ(Fast(common), Printf(common));
        const double tie = (static_cast<double>(random() % 100000000) + 0.5) / 100.0;
        ASSERT_EQ(Fast(tie), Printf(tie));
        const double step = static_cast<double>(i) * 0.25 - 1000.0;
        ASSERT_EQ(Fast(step), Printf(step));
        const double tenth = static_cast<double>(i) * 0.1;
        ASSERT_EQ(Fast(tenth), Printf(tenth));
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
        EXPECT_EQ(value.ToString().UTF8(), Printf(real));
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

// Reading numbers from text must give what sscanf gives in the "C" locale,
// for the plain forms read without scanf as for the others, whatever the
// process locale.

#include <TarvelModel/QelUnicodeString.h>

#include "LocaleGuard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>

namespace
{
const char* const cTexts[] = {
    " 12", "+5", "-0", "12abc", "", "abc", "2147483648", "-2147483648", "-2147483649", "99999999999999999999",
    "999999999", "1000000000", "-999999999", "0123", "1e308", "1e999", "-1e999", "1e-400", "4.9e-324", "0x10",
    "-0x1p3", "0X1A", "inf", "-inf", "infinity", "nan", "NAN(12)", ".5", "5.", "-.5", ".", "-", "+", "1e",
    "1e+", "1.5e+3x", "2,5", "0.1", "0.30000000000000004", "123456789012345678901234567890.5",
    "\t7", "\n-3", "12 ", "1_000", "-+1", "- 1", "00000000000000000001", "0.000000000000000000000000001",
    "1.7976931348623157e308", "1.7976931348623159e308", "2.2250738585072011e-308", "7e-10", "5e", "5.e3",
};

// sscanf under the "C" locale, the reference.
template <typename T>
int ScanInC(const char* text, const char* format, T& value)
{
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t previous = uselocale(c);
    const int read = std::sscanf(text, format, &value);
    uselocale(previous);
    freelocale(c);
    return read;
}

void ExpectLikeScanf()
{
    for (const char* text : cTexts)
    {
        const QelUnicodeString string(text);
        int expectedInt = 0x5a5a;
        const int intRead = ScanInC(text, "%d", expectedInt) == 1;
        int gotInt = 0x5a5a;
        EXPECT_EQ(string.ConvertToNum(&gotInt, "%d"), intRead) << '"' << text << '"';
        if (intRead)
            EXPECT_EQ(gotInt, expectedInt) << '"' << text << '"';
        else
            EXPECT_EQ(gotInt, 0x5a5a) << '"' << text << '"';

        double expectedDouble = 42.0;
        const int doubleRead = ScanInC(text, "%le", expectedDouble) == 1;
        double gotDouble = 42.0;
        EXPECT_EQ(string.ConvertToNum(&gotDouble, "%le"), doubleRead) << '"' << text << '"';
        // Bit for bit: the sign of zero and the last bit of rounding count.
        EXPECT_EQ(std::memcmp(&gotDouble, &expectedDouble, sizeof(double)), 0)
            << '"' << text << "\" read " << gotDouble << " expected " << expectedDouble;
    }
}
}

TEST(QelNumberRead, ReadsExactlyAsScanfInC)
{
    ExpectLikeScanf();
}

TEST(QelNumberRead, ReadsTheCFormUnderADecimalCommaLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    ExpectLikeScanf();
}

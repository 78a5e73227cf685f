/*
 * Checks how QelTime converts between seconds since 1970 and calendar fields. The last argument of
 * the setters, the getters and ConvertToString picks the reading: 1 for UTC, 0 for the local zone.
 * Setters answer 1 when they accept the fields and 0 when they refuse them. Tests that depend on
 * the zone go through the fixture, because TZ belongs to the whole process and has to be put back
 * afterwards.
 */
#include <TarvelModel/QelTime.h>
#include <TarvelModel/QelUnicodeString.h>

#include "LocaleGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Sets TZ for one test and puts the former value back.
class TimeZoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // The flag tells an unset TZ from an empty one. The text is copied because a later setenv
        // may invalidate the pointer from getenv.
        _hadTz = tz != nullptr;
        if (tz)
            _tz = tz;
    }
    void TearDown() override
    {
        if (_hadTz)
            setenv("TZ", _tz.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it last read, so it must be told to read TZ again;
        // otherwise the test's zone could leak into later tests.
        tzset();
    }
    static void UseZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool _hadTz = false;
    std::string _tz;
};

// POSIX zone rules need no zone database on the machine.
const char* const cZones[] = {"UTC0", "IST-5:30", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3",
                              "<-0930>9:30"};
} // namespace

TEST_F(TimeZoneTest, UtcIsTheSameInstantInEveryZone)
{
    for (const char* tz : cZones)
    {
        SCOPED_TRACE(tz);
        UseZone(tz);
        QelTime t;
        ASSERT_EQ(t.SetDate(2024, 2, 29, 1), 1);
        ASSERT_EQ(t.SetTime(13, 45, 30, 1), 1);
        // Midnight of 2024-02-29 UTC is 1709164800, and 13:45:30 adds 49530 seconds. The number
        // must not change with the zone.
        EXPECT_EQ(t.GetSeconds(), 1709214330LL);
        EXPECT_EQ(t.GetYear(1), 2024);
        EXPECT_EQ(t.GetMonth(1), 2);
        EXPECT_EQ(t.GetDay(1), 29);
        EXPECT_EQ(t.GetHour(1), 13);
        EXPECT_EQ(t.GetMinute(1), 45);
        EXPECT_EQ(t.GetSecond(1), 30);
        EXPECT_EQ(t.ConvertToString("%Y.%m.%d %H:%M:%S", 1).UTF8(), "2024.02.29 13:45:30");

        // Reading back what was written gives the same second.
        QelTime back;
        ASSERT_EQ(back.SetDate(t.GetYear(1), t.GetMonth(1), t.GetDay(1), 1), 1);
        ASSERT_EQ(back.SetTime(t.GetHour(1), t.GetMinute(1), t.GetSecond(1), 1), 1);
        EXPECT_EQ(back.GetSeconds(), t.GetSeconds());
    }
}

TEST_F(TimeZoneTest, LocalZoneFollowsTz)
{
    // POSIX offsets count westwards, so "-5:30" lies ahead of UTC: 13:45 plus 5:30 gives 19:15.
    UseZone("IST-5:30");
    QelTime t(1709214330LL); // 13:45:30 UTC
    EXPECT_EQ(t.GetHour(0), 19);
    EXPECT_EQ(t.GetMinute(0), 15);
    EXPECT_EQ(t.ConvertToString("%H:%M", 0).UTF8(), "19:15");

    for (const char* tz : cZones)
    {
        SCOPED_TRACE(tz);
        UseZone(tz);
        QelTime local;
        // In July the New York rule is in summer time and the New Zealand rule in standard time,
        // so a right answer needs the offset of that date, not a fixed one.
        ASSERT_EQ(local.SetDate(2023, 7, 14, 0), 1);
        ASSERT_EQ(local.SetTime(8, 5, 9, 0), 1);
        EXPECT_EQ(local.ConvertToString("%Y.%m.%d %H:%M:%S", 0).UTF8(), "2023.07.14 08:05:09");
    }
}

TEST(QelTime, RefusedFieldsLeaveTheTime)
{
    const struct
    {
        // 2100 is no leap year, being divisible by 100 but not by 400; 2000 passes at the end of
        // the test for the opposite reason.
        int y, m, d;
    } dates[] = {{2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {2023, 2, 29}, {2100, 2, 29}, {2024, 1, 0}, {0, 1, 1}};
    for (const auto& d : dates)
    {
        // The start value is not zero, so a setter that resets the time on refusal is caught as
        // well.
        QelTime t(12345LL);
        EXPECT_EQ(t.SetDate(d.y, d.m, d.d, 1), 0) << d.y << '-' << d.m << '-' << d.d;
        EXPECT_EQ(t.GetSeconds(), 12345LL);
    }
    const struct
    {
        int h, m, s;
    } times[] = {{24, 0, 0}, {-1, 0, 0}, {0, 60, 0}, {0, 0, 60}, {0, 0, -1}};
    for (const auto& x : times)
    {
        QelTime t(12345LL);
        EXPECT_EQ(t.SetTime(x.h, x.m, x.s, 1), 0) << x.h << ':' << x.m << ':' << x.s;
        EXPECT_EQ(t.GetSeconds(), 12345LL);
    }
    QelTime leap;
    EXPECT_EQ(leap.SetDate(2000, 2, 29, 1), 1);
}

TEST(QelTime, SixtyFourBitSeconds)
{
    QelTime epoch;
    EXPECT_EQ(epoch.GetSeconds(), 0);
    EXPECT_EQ(epoch.ConvertToString("%Y.%m.%d %H:%M:%S", 1).UTF8(), "1970.01.01 00:00:00");

    QelTime late(4102444800LL); // past 2038
    EXPECT_EQ(late.GetYear(1), 2100);
    EXPECT_EQ(late.GetMonth(1), 1);
    EXPECT_EQ(late.GetDay(1), 1);

    // Negative counts are valid times before 1970, so -1 can't serve as an error mark.
    QelTime before(-1LL);
    EXPECT_EQ(before.ConvertToString("%Y.%m.%d %H:%M:%S", 1).UTF8(), "1969.12.31 23:59:59");
    QelTime set;
    ASSERT_EQ(set.SetDate(1969, 12, 31, 1), 1);
    ASSERT_EQ(set.SetTime(23, 59, 59, 1), 1);
    EXPECT_EQ(set.GetSeconds(), -1LL); // the instant that mktime reports as an error

    QelTime assigned;
    assigned = 42;
    EXPECT_EQ(assigned.GetSeconds(), 42);
    // More than 32 bits: cut to 32 bits it would read 705032704.
    assigned = 5000000000LL;
    EXPECT_EQ(assigned.GetSeconds(), 5000000000LL);
    QelTime copy(assigned);
    EXPECT_EQ(copy.GetSeconds(), 5000000000LL);
}

TEST(QelTime, ConvertToStringEdges)
{
    // A default time is second 0, a Thursday at midnight in January 1970, which explains every
    // expected text below.
    QelTime t;
    EXPECT_EQ(t.ConvertToString(nullptr, 1).IsNull(), 1);
    EXPECT_EQ(t.ConvertToString("", 1).IsNull(), 1);
    EXPECT_EQ(t.ConvertToString("%p", 1).UTF8(), "AM");
    // The result has 604 characters, so it must not be cut to a small fixed buffer.
    std::string wide(600, 'x');
    wide += "%Y";
    EXPECT_EQ(t.ConvertToString(wide.c_str(), 1).UTF8(), std::string(600, 'x') + "1970");

    // Names of days and months stay those of the "C" locale.
    CommaLocale comma;
    EXPECT_EQ(t.ConvertToString("%a %b", 1).UTF8(), "Thu Jan");
}

TEST(QelTime, CurrentTime)
{
    // Reading the clock on both sides lets a second pass during the call without failing the test.
    long long before = static_cast<long long>(std::time(nullptr));
    long long now = QelTime::GetCurrentLocalTime().GetSeconds();
    long long after = static_cast<long long>(std::time(nullptr));
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

/*
 * Holds an instant as signed seconds since the start of 1970 UTC and converts it to and from
 * calendar fields. The getters split the count into fields anew on each call; the setters split
 * it, replace some fields and join them again, storing the result only when every step succeeds.
 * The zone is not stored but passed with each call, so related calls need the same zone to agree
 * on the day and hour.
 */
#include <TarvelModel/QelTime.h>
#include <TarvelModel/QelUnicodeString.h>

#include "QelCLocale.h"

#include <cstring>
#include <ctime>
#include <new>
#include <time.h>

// Zone 0 is the host's local time zone; every other code is read as UTC.

namespace
{
// Fails when the count does not fit time_t, or when the library cannot express it as fields. The
// _r functions write to the caller's struct instead of a shared static one.
bool _split(long long seconds, int zone, struct tm& fields)
{
    std::memset(&fields, 0, sizeof fields);
    time_t t = static_cast<time_t>(seconds);
    if (static_cast<long long>(t) != seconds)
        return false;
    return (zone == 0 ? localtime_r(&t, &fields) : gmtime_r(&t, &fields)) != nullptr;
}

// Leaves seconds untouched on failure. The library may also normalise the fields in place, for
// instance when a local time is skipped by a change to summer time.
bool _join(struct tm& fields, int zone, long long& seconds)
{
    time_t t;
    if (zone == 0)
    {
        fields.tm_isdst = -1; // let the zone's rules decide summer time
        t = mktime(&fields);
    }
    else
        t = timegm(&fields);
    // -1 is also a valid instant (one second before 1970): check the fields.
    if (t == static_cast<time_t>(-1))
    {
        // 1969-12-31 23:59:59 UTC really is -1: splitting -1 gives the same fields back, so it is
        // accepted. After a failed conversion the fields differ and the join is refused.
        struct tm check;
        if (!_split(-1, zone, check) || check.tm_year != fields.tm_year || check.tm_mon != fields.tm_mon ||
            check.tm_mday != fields.tm_mday || check.tm_hour != fields.tm_hour || check.tm_min != fields.tm_min ||
            check.tm_sec != fields.tm_sec)
            return false;
    }
    seconds = static_cast<long long>(t);
    return true;
}

bool _isLeap(int year)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int _daysIn(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && _isLeap(year) ? 29 : days[month - 1];
}
} // namespace

QelTime::QelTime() : _seconds(0)
{
}

QelTime::QelTime(long long seconds) : _seconds(seconds)
{
}

QelTime::QelTime(const QelTime& other) : _seconds(other._seconds)
{
}

QelTime& QelTime::operator=(const QelTime& other)
{
    _seconds = other._seconds;
    return *this;
}

QelTime& QelTime::operator=(long long seconds)
{
    _seconds = seconds;
    return *this;
}

QelTime& QelTime::operator=(int seconds)
{
    _seconds = seconds;
    return *this;
}

long long QelTime::GetSeconds() const
{
    return _seconds;
}

// Keeps the time of day as seen in the given zone. Returns 1, or 0 with the instant unchanged.
int QelTime::SetDate(int year, int month, int day, int zone)
{
    // The month is checked before _daysIn uses it. 29 February 2023 is refused here; the library
    // would turn it into 1 March.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > _daysIn(year, month))
        return 0;
    struct tm fields;
    if (!_split(_seconds, zone, fields))
        return 0;
    // struct tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    long long seconds;
    if (!_join(fields, zone, seconds))
        return 0;
    _seconds = seconds;
    return 1;
}

// Keeps the date as seen in the given zone, with the same results as SetDate. A leap second, 60,
// is refused.
int QelTime::SetTime(int hour, int minute, int second, int zone)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;
    struct tm fields;
    if (!_split(_seconds, zone, fields))
        return 0;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    long long seconds;
    if (!_join(fields, zone, seconds))
        return 0;
    _seconds = seconds;
    return 1;
}

int QelTime::GetYear(int zone) const
{
    struct tm fields;
    return _split(_seconds, zone, fields) ? fields.tm_year + 1900 : 0;
}

// January is 1, so 0 only means that the split failed.
int QelTime::GetMonth(int zone) const
{
    struct tm fields;
    return _split(_seconds, zone, fields) ? fields.tm_mon + 1 : 0;
}

int QelTime::GetDay(int zone) const
{
    struct tm fields;
    return _split(_seconds, zone, fields) ? fields.tm_mday : 0;
}

// 0 is midnight as well as the answer to a failed split; the same holds for minutes and seconds.
int QelTime::GetHour(int zone) const
{
    struct tm fields;
    return _split(_seconds, zone, fields) ? fields.tm_hour : 0;
}

int QelTime::GetMinute(int zone) const
{
    struct tm fields;
    return _split(_seconds, zone, fields) ? fields.tm_min : 0;
}

int QelTime::GetSecond(int zone) const
{
    struct tm fields;
    return _split(_seconds, zone, fields) ? fields.tm_sec : 0;
}

// A null or empty format, or an instant that cannot be split, gives an empty text.
QelUnicodeString QelTime::ConvertToString(const char* format, int zone) const
{
    QelUnicodeString result;
    struct tm fields;
    if (!format || !*format || !_split(_seconds, zone, fields))
        return result;
    // With the C locale at hand, day and month names do not depend on the process locale; without
    // it, plain strftime follows that locale.
    locale_t c = QelCLocale();
    char small[256];
    std::size_t n = c != static_cast<locale_t>(0) ? strftime_l(small, sizeof small, format, &fields, c)
                                                  : std::strftime(small, sizeof small, format, &fields);
    if (n > 0)
    {
        result.BuildFromUTF8(small, static_cast<int>(n));
        return result;
    }
    // 0 means an empty result or a buffer too small: try once with more room.
    const std::size_t large = 8192;
    char* big = new (std::nothrow) char[large];
    if (!big)
        return result;
    // If this also yields 0, the result stays empty: the output is either truly empty or needs
    // more than 8191 bytes.
    n = c != static_cast<locale_t>(0) ? strftime_l(big, large, format, &fields, c)
                                      : std::strftime(big, large, format, &fields);
    if (n > 0)
        result.BuildFromUTF8(big, static_cast<int>(n));
    delete[] big;
    return result;
}

// The count itself has no zone; it reads as local time only when a getter is given zone 0.
QelTime QelTime::GetCurrentLocalTime()
{
    return QelTime(static_cast<long long>(std::time(nullptr)));
}

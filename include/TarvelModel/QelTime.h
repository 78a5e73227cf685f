#ifndef QEL_TIME_H
#define QEL_TIME_H

#include <TarvelModel/TarvelExport.h>

#include <cstdint>

class QelUnicodeString;

/// An instant held as seconds since 1970-01-01 00:00:00 UTC in 64 bits.
/// Zone codes: 0 is the local time zone of the host, 1 (and any other code)
/// is UTC. Every date written to or read from a report uses zone 1. A time
/// owns nothing: copies never fail.
class TARVEL_EXPORT QelTime
{
public:
    QelTime();                           ///< 1970-01-01 00:00:00 UTC
    /// The instant seconds after 1970-01-01 00:00:00 UTC.
    QelTime(long long seconds);
    ///@{
    /// Copy the instant: its count of seconds is all it holds.
    QelTime(const QelTime& other);
    QelTime& operator=(const QelTime& other);
    ///@}
    /// The instant seconds after 1970.
    QelTime& operator=(long long seconds);
    /// The instant seconds after 1970 (a signed 32-bit count).
    QelTime& operator=(int seconds);

    /// Seconds since 1970-01-01 00:00:00 UTC.
    long long GetSeconds() const;

    ///@{
    /// Change the date (keeping the time of day) or the time of day (keeping
    /// the date), both read in the given zone. 1 when done; 0 when a field is
    /// out of range (month 13, day 31 in April, hour 24, ...), time unchanged.
    int SetDate(int year, int month, int day, int zone);
    int SetTime(int hour, int minute, int second, int zone);
    ///@}

    ///@{
    /// The fields of the instant in the zone: the year, month 1 to 12, day 1
    /// to 31, hour 0 to 23, minute and second 0 to 59. Each answers 0 for an
    /// instant the host's calendar functions cannot split.
    int GetYear(int zone) const;
    int GetMonth(int zone) const;
    int GetDay(int zone) const;
    int GetHour(int zone) const;
    int GetMinute(int zone) const;
    int GetSecond(int zone) const;
    ///@}

    /// strftime fields in the "C" locale, for example "%Y.%m.%d %H:%M:%S";
    /// empty for a null or empty format and for a result over 8191 bytes.
    QelUnicodeString ConvertToString(const char* format, int zone) const;

    /// The current instant, in whole seconds. An instant has no zone despite
    /// the name: its fields are local with zone 0.
    static QelTime GetCurrentLocalTime();

private:
    long long _seconds;
};

#endif

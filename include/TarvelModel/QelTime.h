#ifndef QEL_TIME_H
#define QEL_TIME_H

#include <TarvelModel/TarvelExport.h>

#include <cstdint>

class QelUnicodeString;

/// An instant held as seconds since 1970-01-01 00:00:00 UTC in 64 bits.
/// Zone codes: 0 is the local time zone of the host, 1 is UTC. Every date
/// written to or read from a report uses zone 1.
class TARVEL_EXPORT QelTime
{
public:
    QelTime();                           ///< 1970-01-01 00:00:00 UTC
    /// The instant seconds after 1970-01-01 00:00:00 UTC.
    QelTime(long long seconds);
    /// The same instant as other.
    QelTime(const QelTime& other);
    /// The same instant as other.
    QelTime& operator=(const QelTime& other);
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

    /// The year in the zone.
    int GetYear(int zone) const;
    int GetMonth(int zone) const;        ///< 1 to 12
    int GetDay(int zone) const;          ///< 1 to 31
    /// 0 to 23, in the zone.
    int GetHour(int zone) const;
    /// 0 to 59, in the zone.
    int GetMinute(int zone) const;
    /// 0 to 59, in the zone.
    int GetSecond(int zone) const;

    /// strftime fields in the "C" locale, for example "%Y.%m.%d %H:%M:%S".
    QelUnicodeString ConvertToString(const char* format, int zone) const;

    /// The current instant.
    static QelTime GetCurrentLocalTime();

private:
    long long _seconds;
};

#endif

#ifndef TARVEL_REPORT_DATE_H
#define TARVEL_REPORT_DATE_H

#include <TarvelModel/QelTime.h>

// Report dates are always written and read in UTC so that a date read back
// from its text is the same second in any host time zone.
const int kReportZone = 1;

// A date whose report text ("%Y.%m.%d %H:%M:%S" in UTC) reads back: years
// 1000 to 9999, four digits.
inline bool TarvelIsReportableDate(const QelTime& time)
{
    const int year = time.GetYear(kReportZone);
    return year >= 1000 && year <= 9999;
}

#endif

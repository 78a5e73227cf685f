/*
 * Checks and names two separate sets of codes, so the same number reads differently in each: 4 is
 * "Error" as a status but "Info" as a severity.
 */
#include "TarvelDomainNames.h"

int TarvelDomainNames::IsStatus(int status)
{
    // Codes are compared whole, not as bit flags: 3, which is 1 and 2 combined, gives 0.
    return status == 1 || status == 2 || status == 4 || status == 8;
}

const char* TarvelDomainNames::StatusName(int status)
{
    switch (status)
    {
    case 1:
        return "Succeeded";
    case 2:
        return "Warning";
    case 4:
        return "Error";
    case 8:
        return "Abort";
    default:
        return "Unknown";
    }
}

int TarvelDomainNames::IsSeverity(int severity)
{
    return severity == 1 || severity == 2 || severity == 4 || severity == 8 || severity == 16 ||
           severity == 32;
}

const char* TarvelDomainNames::SeverityName(int severity)
{
    switch (severity)
    {
    case 1:
        return "Trace";
    case 2:
        return "Debug";
    case 4:
        return "Info";
    case 8:
        return "Warning";
    case 16:
        return "Error";
    case 32:
        return "Fatal";
    default:
        return "";
    }
}

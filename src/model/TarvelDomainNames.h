#ifndef TARVEL_DOMAIN_NAMES_H
#define TARVEL_DOMAIN_NAMES_H

// Names of the codes of the report containers, shared by their setters,
// debug print and report vocabulary.
class TarvelDomainNames
{
public:
    // 1 for the status codes of executions and engines (1, 2, 4, 8).
    static int IsStatus(int status);
    // "Succeeded", "Warning", "Error", "Abort"; "Unknown" for any other code.
    static const char* StatusName(int status);
    // 1 for the severity codes of notifications (1, 2, 4, 8, 16, 32).
    static int IsSeverity(int severity);
    // "Trace", "Debug", "Info", "Warning", "Error", "Fatal"; the empty text
    // for any other code.
    static const char* SeverityName(int severity);
};

#endif

#ifndef TARVEL_SERVICE_TRACE_H
#define TARVEL_SERVICE_TRACE_H

#include <TarvelModel/TarvelBasicNode.h>

#include <cstdio>

// The report service's trace: one line per operation on the standard output
// while bit 0x40 of the trace mask is on. Lines carrying caller texts are
// written by their callers with constant formats, the texts as arguments.

// Trace category of the report service.
constexpr int cTarvelServiceTraceBit = 0x40;

inline bool TarvelServiceTraceOn()
{
    return (TarvelBasicNode::nDebugMask & cTarvelServiceTraceBit) != 0;
}

// Writes a fixed trace line when the service trace is on.
inline void TarvelServiceTrace(const char* line)
{
    if (TarvelServiceTraceOn())
    {
        std::fputs(line, stdout);
        std::fflush(stdout);
    }
}

#endif

/*
 * Keeps the trace settings and the timing state in static members, so they are shared by the whole
 * process. DefinesTraceActivation stores the settings and echoes them. StartPerformanceMonitoring
 * has to come first among the timing calls, because it obtains the timer id that the other two use
 * and clears the counters. IdentifyEndOfPerformanceStep then turns timer readings into step or
 * global times.
 */
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelTimer.h>
#include <TarvelModel/TarvelBasicNode.h>

#include <cstdio>

// Process-wide trace mask and level, and the performance monitor: three
// independent step counters and a global measure since the start, all read
// from one platform timer.

int TarvelBasicNode::nDebugMask = 0;
int TarvelBasicNode::nDebugLevel = 0;
unsigned int TarvelBasicNode::_xTimerId = 0;
// Timer readings in seconds at the end of each counter's last step, not durations.
double TarvelBasicNode::_dCpuTime[3] = {0.0, 0.0, 0.0};
double TarvelBasicNode::_dEllapsedTime[3] = {0.0, 0.0, 0.0};

namespace
{
struct TarvelTraceCategory
{
    int Bit;
    const char* Line;
};

// Each entry is tested on its own: mask 0x5 prints the New/Delete and the XML lines.
const TarvelTraceCategory cTraceCategories[] = {
    {0x1, "     . Trace in New/Delete operations.\n"},
    {0x2, "     . Trace in Search & Locate methods.\n"},
    {0x4, "     . Trace in XML generation or load.\n"},
    {0x8, "     . Trace in GUI.\n"},
    {0x10, "     . Trace relative to reconciliator initialization mainly in TarvelSession.\n"},
    {0x20, "     . Trace relative to Oid management (search and other).\n"},
    {0x40, "     . Trace relative to TarvelModel Service.\n"},
    {0x80, "     . Trace relative to TarvelModel transaction.\n"},
    {0x100, "     . Trace relative to Metric valuation.\n"},
    {0x200, "     . Trace optional (before creation of a new flag).\n"},
};
} // namespace

void TarvelBasicNode::DefinesTraceActivation(int mask, int level)
{
    nDebugMask = mask;
    // Negative levels are stored as 0. The first line printed shows the level as given, the last
    // one the level stored: -2 appears as -2, then as 0.
    nDebugLevel = level > 0 ? level : 0;
    std::printf("     . Defines trace to activate ==> Mask: 0x%.8X / Level: %d\n", static_cast<unsigned int>(mask),
                level);
    for (const TarvelTraceCategory& category : cTraceCategories)
        if (mask & category.Bit)
            std::fputs(category.Line, stdout);
    std::printf("     . Debug trace level: %d\n", nDebugLevel);
    std::fflush(stdout);
}

long TarvelBasicNode::StartPerformanceMonitoring()
{
    _xTimerId = QelResetTimes(-1);
    for (int i = 0; i < 3; ++i)
    {
        // With zero as the previous reading, a counter's first step is measured from the start.
        _dCpuTime[i] = 0.0;
        _dEllapsedTime[i] = 0.0;
    }
    return QEL_S_OK;
}

// A failed release is reported as QEL_S_FALSE, not as an error code.
long TarvelBasicNode::StopPerformanceMonitoring()
{
    return QelReleaseTimes(_xTimerId) != 0 ? QEL_S_FALSE : QEL_S_OK;
}

// Counters 0 to 2 give the time since the same counter's previous call; any other number gives the
// time since the start.
long TarvelBasicNode::IdentifyEndOfPerformanceStep(int counter, int print, const char* label, double& cpu,
                                                   double& elapsed)
{
    int cpuMilliseconds = 0, elapsedMilliseconds = 0;
    // On failure the outputs and the counters stay as they were.
    if (QelGetTimes(_xTimerId, cpuMilliseconds, elapsedMilliseconds) != 0)
        return QEL_E_FAIL;
    double c = cpuMilliseconds * 0.001;
    double e = elapsedMilliseconds * 0.001;
    if (counter >= 0 && counter <= 2)
    {
        // With readings of 2.0 and then 3.5 seconds the second step is 1.5. Storing the new
        // reading starts the next step and leaves the other two counters alone.
        cpu = c - _dCpuTime[counter];
        elapsed = e - _dEllapsedTime[counter];
        _dCpuTime[counter] = c;
        _dEllapsedTime[counter] = e;
        if (print)
        {
            if (label)
                std::printf(" PERFO : %s : CPU %f : Ellapse %f\n", label, cpu, elapsed);
            else
                std::printf(" PERFO : Counter %d : CPU %f : Ellapse %f\n", counter, cpu, elapsed);
        }
    }
    else
    {
        // A global measure stores nothing, so it does not disturb a running step.
        cpu = c;
        elapsed = e;
        if (print)
        {
            if (label)
                std::printf(" PERFO : Global %s : CPU %f : Ellapse %f\n", label, cpu, elapsed);
            else
                std::printf(" PERFO : Global : CPU %f : Ellapse %f\n", cpu, elapsed);
        }
    }
    return QEL_S_OK;
}

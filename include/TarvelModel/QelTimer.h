#ifndef QEL_TIMER_H
#define QEL_TIMER_H

#include <TarvelModel/TarvelExport.h>

// Timers of the process: CPU time and monotonic elapsed time. The calls may
// be made from any thread at once; the CPU time is the whole process's.

/// A new timer (any id argument) whose times count from now; 0 when no timer
/// can be had.
TARVEL_EXPORT unsigned int QelResetTimes(int id);
/// CPU and elapsed milliseconds since the timer's reset. 0 when read, nonzero
/// for an unknown timer.
TARVEL_EXPORT int QelGetTimes(unsigned int id, int& cpuMilliseconds, int& elapsedMilliseconds);
/// Frees the timer. 0 when done, nonzero for an unknown timer.
TARVEL_EXPORT int QelReleaseTimes(unsigned int id);

#endif

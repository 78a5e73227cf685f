#ifndef QEL_MEMORY_INTERNAL_H
#define QEL_MEMORY_INTERNAL_H

// Makes the next count calls of QelMemAlloc on the calling thread answer
// null, so that tests can reach the paths taken when memory cannot be had.
// 0 turns it off. For tests only.
void QelMemFailNext(int count);

#endif

#ifndef QEL_MEMORY_H
#define QEL_MEMORY_H

#include <TarvelModel/TarvelExport.h>

#include <cstddef>

///@{
/// Raw allocation that never throws: null when the memory cannot be had.
/// Blocks from QelMemAlloc are released with QelMemFree.
TARVEL_EXPORT void* QelMemAlloc(std::size_t size);
TARVEL_EXPORT void QelMemFree(void* block);
///@}

#endif

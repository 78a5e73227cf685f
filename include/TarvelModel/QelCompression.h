#ifndef QEL_COMPRESSION_H
#define QEL_COMPRESSION_H

#include <TarvelModel/TarvelExport.h>

// Compression services (zlib format).

/// The most bytes that inflating one block may give: more is refused, so that
/// a small hostile block cannot exhaust memory.
constexpr unsigned long QelSysUncompressLimit = 256ul * 1024ul * 1024ul;

/// The largest compressed length of length bytes.
TARVEL_EXPORT unsigned long QelSysCompressBound(unsigned long length);
/// Compresses length bytes at level (0 to 9) into target, which holds
/// targetLength bytes; targetLength becomes the compressed length. 0 when done,
/// negative on failure (target too small, bad level).
TARVEL_EXPORT int QelSysCompressEx(const unsigned char* source, unsigned long length, int level,
                                   unsigned char* target, unsigned long& targetLength);
/// Restores compressed bytes into a new array (the caller frees it with
/// delete[]) and gives its length. Negative on failure, with target null and
/// nothing allocated: corrupt or truncated data, output past
/// QelSysUncompressLimit, no memory.
TARVEL_EXPORT int QelSysUncompressEx(const unsigned char* source, unsigned long length,
                                     unsigned char*& target, unsigned long& targetLength);

#endif

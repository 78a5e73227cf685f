#ifndef QEL_FILE_H
#define QEL_FILE_H

#include <TarvelModel/TarvelExport.h>

class QelUnicodeString;
class QelListValQelUnicodeString;

// File services over POSIX. Every call answers a 32-bit code: 0 (or another
// non-negative value) on success, negative on failure; QEL_E_ACCESSDENIED
// when the system refuses access, QEL_E_NOTFOUND when the path is absent.

/// Opens path; mode "w+" creates or truncates for reading and writing, "w"
/// for writing only, "r" for reading, "a" for appending. Sets descriptor.
TARVEL_EXPORT int QelFOpen(const QelUnicodeString& path, const char* mode, unsigned int& descriptor);
/// Writes all length bytes in order (retrying short writes); written gets the
/// count actually written.
TARVEL_EXPORT int QelFWrite(unsigned int descriptor, const void* bytes, unsigned int length, unsigned int& written);
/// Reads up to capacity bytes; read gets the count (0 at the end of the file).
TARVEL_EXPORT int QelFRead(unsigned int descriptor, void* buffer, unsigned int capacity, unsigned int& read);
/// Flushes the file's data to the disk.
TARVEL_EXPORT int QelFSync(unsigned int descriptor);
///@{
/// Starts writing the given byte range of the file to the disk without
/// waiting for it, so that a later QelFSync has less left to wait for.
/// Where the system cannot, nothing happens (the answer is still a failure
/// code); QelFSync stays the one call that makes the data durable.
TARVEL_EXPORT int QelFStartWriteBack(unsigned int descriptor, unsigned long long offset, unsigned long long length);
TARVEL_EXPORT int QelFClose(unsigned int descriptor);
///@}

/// Write access (mode 2), read access (mode 4), existence (mode 0); flags is
/// unused. Non-negative when granted, QEL_E_ACCESSDENIED when the path exists
/// without that access, other negative codes when it is absent.
TARVEL_EXPORT int QelFileAccess(const QelUnicodeString& path, int mode, int flags);

/// What QelFileStat tells of a path. mode is the POSIX mode word: 0x8000 marks
/// a regular file, 0x4000 a directory.
struct QelFileStatus
{
    /// The POSIX mode word.
    unsigned int mode;
    /// The size in bytes.
    long long size;
    long long modificationTime;   ///< seconds since 1970
};
/// follow 1 follows symbolic links.
TARVEL_EXPORT int QelFileStat(const QelUnicodeString& path, QelFileStatus& status, int follow);

///@{
/// Names of the entries of directory ("." and ".." excepted), sorted by byte
/// order, appended to names from index 1.
TARVEL_EXPORT int QelListDirectory(const QelUnicodeString& directory, QelListValQelUnicodeString& names);
TARVEL_EXPORT int QelDeleteFile(const QelUnicodeString& path);
///@}
/// Renames from over to, atomically replacing an existing file.
TARVEL_EXPORT int QelRenameFile(const QelUnicodeString& from, const QelUnicodeString& to);
/// Flushes the entries of a directory to the disk (after a rename).
TARVEL_EXPORT int QelSyncDirectory(const QelUnicodeString& directory);

#endif

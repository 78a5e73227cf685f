#ifndef QEL_FILE_H
#define QEL_FILE_H

#include <TarvelModel/TarvelExport.h>

class QelUnicodeString;
class QelListValQelUnicodeString;

// File services over POSIX. Every call answers a 32-bit code: 0 (or another
// non-negative value) on success, negative on failure; QEL_E_ACCESSDENIED
// when the system refuses access, QEL_E_NOTFOUND when the path is absent.

/// Opens path; mode "w+" creates or truncates for reading and writing, "w"
/// for writing only, "r" for reading, "r+" an existing file for reading and
/// writing, "a" for appending, "a+" for appending and reading. Sets
/// descriptor. QEL_E_INVALIDARG for another mode or a path holding a zero byte.
TARVEL_EXPORT int QelFOpen(const QelUnicodeString& path, const char* mode, unsigned int& descriptor);
/// Writes all length bytes in order (retrying short writes); written gets the
/// count actually written.
TARVEL_EXPORT int QelFWrite(unsigned int descriptor, const void* bytes, unsigned int length, unsigned int& written);
/// Reads up to capacity bytes; read gets the count (0 at the end of the file).
TARVEL_EXPORT int QelFRead(unsigned int descriptor, void* buffer, unsigned int capacity, unsigned int& read);
/// Flushes the file's data to the disk.
TARVEL_EXPORT int QelFSync(unsigned int descriptor);
/// Starts writing the given byte range of the file to the disk without
/// waiting for it, so that a later QelFSync has less left to wait for.
/// Where the system cannot, nothing happens (the answer is still a failure
/// code); QelFSync stays the one call that makes the data durable.
TARVEL_EXPORT int QelFStartWriteBack(unsigned int descriptor, unsigned long long offset, unsigned long long length);
/// Closes the descriptor. It is released even when the answer is a
/// failure: closing it again could close a descriptor opened since.
TARVEL_EXPORT int QelFClose(unsigned int descriptor);

/// Write access (mode 2), read access (mode 4), both (mode 6), existence
/// (mode 0); flags is unused. Non-negative when granted, QEL_E_ACCESSDENIED
/// when the path exists without that access, QEL_E_NOTFOUND when it is
/// absent, QEL_E_INVALIDARG for another mode.
TARVEL_EXPORT int QelFileAccess(const QelUnicodeString& path, int mode, int flags);

/// What QelFileStat tells of a path. mode is the POSIX mode word: 0x8000 marks
/// a regular file, 0x4000 a directory.
struct QelFileStatus
{
    /// The POSIX mode word: the type bits above and the permission bits.
    unsigned int mode;
    /// The size in bytes; for a link described itself, the length of the
    /// path it holds.
    long long size;
    long long modificationTime;   ///< seconds since 1970
};
/// Fills status for path: with follow nonzero a symbolic link is followed to
/// the file it names, with 0 the link itself is described. status is
/// untouched on failure.
TARVEL_EXPORT int QelFileStat(const QelUnicodeString& path, QelFileStatus& status, int follow);

/// Appends the names of the entries of directory ("." and ".." excepted) to
/// names, sorted by byte order. QEL_E_FAIL when memory runs out, the names
/// appended so far staying.
TARVEL_EXPORT int QelListDirectory(const QelUnicodeString& directory, QelListValQelUnicodeString& names);
/// Removes the directory entry path; a symbolic link goes itself, not its
/// target, and a directory is refused.
TARVEL_EXPORT int QelDeleteFile(const QelUnicodeString& path);
/// Renames from over to, atomically replacing an existing file.
TARVEL_EXPORT int QelRenameFile(const QelUnicodeString& from, const QelUnicodeString& to);
/// Flushes the entries of a directory to the disk (after a rename).
TARVEL_EXPORT int QelSyncDirectory(const QelUnicodeString& directory);

#endif

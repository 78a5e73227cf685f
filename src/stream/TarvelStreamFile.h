#ifndef TARVEL_STREAM_FILE_H
#define TARVEL_STREAM_FILE_H

#include <string>
#include <string_view>

class QelUnicodeString;

namespace TarvelStreamFile
{

// Where a save of name goes. Symbolic links are followed (relative ones from
// the directory of the link) to the file they finally name, so that the link
// stays and its target gets the report. inPlace is 1 when that file exists
// and is not a regular file (a FIFO, a character device): it is written as
// it is, with no temporary file and no rename. 0 on success; 1 when the save
// is refused: an existing regular file that the process may not write (a
// rename would go through where the directory allows it, but it would not be
// the caller's file to replace), a directory, a loop of links; errno then
// tells which (EACCES or EROFS, EISDIR, ELOOP).
int ResolveSaveTarget(const QelUnicodeString& name, QelUnicodeString& target, int& inPlace);

// Opens target, a file that ResolveSaveTarget found to be written in place,
// for writing without truncating or creating it, and without waiting for a
// reader: a FIFO that no process reads is refused with errno ENXIO. 0 on
// success; otherwise 1, errno telling why.
int OpenInPlace(const QelUnicodeString& target, unsigned int& descriptor);

// Creates a new empty file "<finalName>.tmp-<pid>-XXXXXX" (the writer's
// process id and six random letters or digits) beside finalName, never
// reusing an existing name, and gives its name. The file is locked for as
// long as the descriptor given back stays open, which tells a live writer's
// file from the leftover of a killed one; without a descriptor asked for, the
// file is closed at once. A new file gets the usual permissions (0666 less
// the umask); when finalName is an existing regular file, the new one takes
// its permission bits, and its owner and group as far as the process may set
// them. 0 on success, 1 when no such file can be created.
int CreateTemporaryFile(const QelUnicodeString& finalName, QelUnicodeString& temporaryName,
                        unsigned int* descriptor = nullptr);

// When entry (a file name without directory) is a temporary file made by
// CreateTemporaryFile, base gets the name of the file it was made for and
// pid its writer's process id; the answer is then true.
bool TemporaryFileBase(std::string_view entry, std::string& base, long& pid);

// Removes path, the temporary file of writer pid, when it is a leftover: its
// writer is no longer alive and nobody holds its lock. 0 when removed, 1 when
// it stays.
int RemoveIfLeftover(const char* path, long pid);

// Removes the leftovers of killed saves of finalName from its directory.
void RemoveLeftoverFiles(const QelUnicodeString& finalName);

} // namespace TarvelStreamFile

#endif

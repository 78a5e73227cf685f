#ifndef TARVEL_STREAM_FILE_H
#define TARVEL_STREAM_FILE_H

class QelUnicodeString;

namespace TarvelStreamFile
{

// Creates a new empty file "<finalName>.tmpXXXXXX" (six random letters or
// digits) beside finalName, never reusing an existing name, and gives its
// name. The file is created with the usual permissions (0666 less the umask),
// so the report that replaces finalName gets the mode a plain create would
// give it. 0 on success, 1 when no such file can be created.
int CreateTemporaryFile(const QelUnicodeString& finalName, QelUnicodeString& temporaryName);

} // namespace TarvelStreamFile

#endif

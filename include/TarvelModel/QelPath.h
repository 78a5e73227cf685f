#ifndef QEL_PATH_H
#define QEL_PATH_H

#include <TarvelModel/TarvelExport.h>

class QelUnicodeString;

/// Path services. The separator is "/".
TARVEL_EXPORT extern const char* const QelPathSeparator;

/// path becomes path, the separator and name (no separator is doubled; an
/// empty path gives name alone). Answers 0.
TARVEL_EXPORT int QelMakePath(QelUnicodeString& path, const QelUnicodeString& name);
/// Splits a full path at its last separator: "a/b/c.xml" gives "a/b" and
/// "c.xml"; "c.xml" gives "." and "c.xml"; "/c.xml" gives "/" and "c.xml".
/// Answers 0, QEL_E_INVALIDARG for an empty path.
TARVEL_EXPORT int QelSplitPath(const QelUnicodeString& path, QelUnicodeString& directory, QelUnicodeString& file);
/// The full path (directory, separator, relative) of the first directory of
/// the ":"-separated list that holds relative; empty when none does.
TARVEL_EXPORT QelUnicodeString QelFindPath(const QelUnicodeString& relative, const QelUnicodeString& searchList);

#endif

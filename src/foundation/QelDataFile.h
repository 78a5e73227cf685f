#ifndef QEL_DATA_FILE_H
#define QEL_DATA_FILE_H

#include <TarvelModel/QelUnicodeString.h>

class QelListValQelUnicodeString;

// The places where the library's data files (resources/xsl/TarvelReport.xsl,
// resources/msgcatalog/<name>.nls, ...) are looked for besides the
// directories of "QelInstallPath" and those a caller adds. Each text may be
// null or empty (that place is then skipped).
struct QelDataPlaces
{
    // The file that holds the library's code (the shared library, or the
    // program that linked the library's objects).
    const char* LibraryFile;
    // The installed data directory relative to the directory the library's
    // code is installed to ("../share/TarvelModel").
    const char* DataDirFromLibraryDir;
    // The data directory the library was configured to be installed to.
    const char* InstallDataDir;
};

// The file beside a library file of a build tree that names the tree's
// sources: its first line is the absolute path of the source tree. The build
// writes it beside every file that holds the library's code and installs it
// nowhere, so that the library itself holds no path of the build machine.
extern const char* const QelSourceTreeMarker;

// True when relative may name a data file: not empty, not absolute, and
// without a "." or ".." part that would lead out of the data directory.
bool QelIsDataFileName(const QelUnicodeString& relative);

// The full path of the data file relative, empty when no place holds it
// (or relative is no data file name). Looked for, in this order, below the
// directories of installPath (a ":"-separated list, null when unset), below
// each of extraDirectories (may be null), in the data directory beside the
// library; then, for a library file with a source-tree marker beside it, in
// that source tree; for any other, in the configured install data directory.
QelUnicodeString QelFindDataFile(const QelUnicodeString& relative, const char* installPath,
                                 const QelListValQelUnicodeString* extraDirectories, const QelDataPlaces& places);

// The places of this library, as it was built and where its code was loaded
// from; found by the first call and kept.
const QelDataPlaces& QelOwnDataPlaces();

#endif

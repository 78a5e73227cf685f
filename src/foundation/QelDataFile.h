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
    // The installed data directory relative to the directory of the
    // installed library ("../share/TarvelModel").
    const char* DataDirFromLibraryDir;
    // The data directory the library was configured to be installed to.
    const char* InstallDataDir;
    // The build tree the library was built in, and its source tree.
    const char* BuildDir;
    const char* SourceDir;
};

// True when relative may name a data file: not empty, not absolute, and
// without a "." or ".." part that would lead out of the data directory.
bool QelIsDataFileName(const QelUnicodeString& relative);

// The full path of the data file relative, empty when no place holds it
// (or relative is no data file name). Looked for, in this order, below the
// directories of installPath (a ":"-separated list, null when unset), below
// each of extraDirectories (may be null), in the data directory beside the
// library; then, for a library file inside the build tree, in the source
// tree; for any other, in the configured install data directory.
QelUnicodeString QelFindDataFile(const QelUnicodeString& relative, const char* installPath,
                                 const QelListValQelUnicodeString* extraDirectories, const QelDataPlaces& places);

// The places of this library, as it was built and where its code was loaded
// from; found by the first call and kept.
const QelDataPlaces& QelOwnDataPlaces();

#endif

#ifndef TARVEL_STYLE_SHEET_LOOKUP_H
#define TARVEL_STYLE_SHEET_LOOKUP_H

#include <TarvelModel/QelUnicodeString.h>

// Where the default style sheet resources/xsl/TarvelReport.xsl is looked for
// besides the directories of "QelInstallPath". Each text may be null or
// empty (that place is then skipped).
struct TarvelStyleSheetPlaces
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

// The full path of the default style sheet, empty when none is found. The
// directories of installPath (a ":"-separated list, null when unset) come
// first, then the data directory beside the library. Then, for a library
// file inside the build tree, the source tree; for any other, the configured
// install data directory.
QelUnicodeString TarvelFindStyleSheet(const char* installPath, const TarvelStyleSheetPlaces& places);

// The places of this library, as it was built and where its code was loaded
// from.
TarvelStyleSheetPlaces TarvelOwnStyleSheetPlaces();

#endif

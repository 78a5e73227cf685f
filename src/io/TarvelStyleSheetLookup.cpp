#include "TarvelStyleSheetLookup.h"

#include <TarvelModel/QelPath.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

// The build defines these for this file; a build that does not leaves the
// places empty, so that only "QelInstallPath" is searched.
#ifndef TARVEL_DATA_DIR_FROM_LIBRARY_DIR
#define TARVEL_DATA_DIR_FROM_LIBRARY_DIR ""
#endif
#ifndef TARVEL_INSTALL_DATA_DIR
#define TARVEL_INSTALL_DATA_DIR ""
#endif
#ifndef TARVEL_BUILD_TREE
#define TARVEL_BUILD_TREE ""
#endif
#ifndef TARVEL_SOURCE_TREE
#define TARVEL_SOURCE_TREE ""
#endif

namespace
{
const QelUnicodeString& _relativeSheet()
{
    static const QelUnicodeString relative = [] {
        QelUnicodeString text("resources");
        QelMakePath(text, QelUnicodeString("xsl"));
        QelMakePath(text, QelUnicodeString("TarvelReport.xsl"));
        return text;
    }();
    return relative;
}

bool _given(const char* text)
{
    return text && *text;
}

// The sheet below directory, or the empty text.
QelUnicodeString _sheetIn(const char* directory)
{
    if (!_given(directory))
        return QelUnicodeString();
    return QelFindPath(_relativeSheet(), QelUnicodeString(directory));
}

// True when path names directory or a file below it (both made canonical).
bool _isBelow(const char* path, const char* directory)
{
    char file[PATH_MAX];
    char tree[PATH_MAX];
    if (!_given(path) || !_given(directory) || !realpath(path, file) || !realpath(directory, tree))
        return false;
    const size_t length = strlen(tree);
    if (length == 1 && tree[0] == '/')
        return true;
    return strncmp(file, tree, length) == 0 && (file[length] == '/' || file[length] == '\0');
}
} // namespace

QelUnicodeString TarvelFindStyleSheet(const char* installPath, const TarvelStyleSheetPlaces& places)
{
    if (_given(installPath))
    {
        QelUnicodeString found = QelFindPath(_relativeSheet(), QelUnicodeString(installPath));
        if (!found.IsNull())
            return found;
    }
    if (_given(places.LibraryFile) && _given(places.DataDirFromLibraryDir))
    {
        // The data directory as it lies beside the installed library, so that
        // a staged or moved installation finds its own sheet.
        char beside[PATH_MAX];
        const char* slash = strrchr(places.LibraryFile, '/');
        const int directoryLength = slash ? static_cast<int>(slash - places.LibraryFile) : 0;
        const int written = slash ? std::snprintf(beside, sizeof beside, "%.*s/%s", directoryLength,
                                                  places.LibraryFile, places.DataDirFromLibraryDir)
                                  : 0;
        // Canonical, so that the report names the sheet without "..".
        char canonical[PATH_MAX];
        if (written > 0 && written < static_cast<int>(sizeof beside) && realpath(beside, canonical))
        {
            QelUnicodeString found = _sheetIn(canonical);
            if (!found.IsNull())
                return found;
        }
    }
    // A library used from its build tree (an install staged inside that tree
    // has been served above).
    if (_isBelow(places.LibraryFile, places.BuildDir))
        return _sheetIn(places.SourceDir);
    return _sheetIn(places.InstallDataDir);
}

TarvelStyleSheetPlaces TarvelOwnStyleSheetPlaces()
{
    // The file that holds this function: the shared library, or a program
    // linked with the library's objects. Found by the first call: a static
    // initialised on first use is safe from concurrent saves, where a flag
    // set by hand was not.
    static const struct LibraryFile
    {
        char Path[PATH_MAX];
        LibraryFile()
        {
            Path[0] = '\0';
            Dl_info info;
            const bool found = dladdr(reinterpret_cast<void*>(&TarvelOwnStyleSheetPlaces), &info) && info.dli_fname &&
                               realpath(info.dli_fname, Path);
            if (!found)
            {
                // The main program may be known only by a name relative to a
                // directory left since.
                const ssize_t length = readlink("/proc/self/exe", Path, sizeof Path - 1);
                Path[length > 0 ? length : 0] = '\0';
            }
        }
    } libraryFile;
    TarvelStyleSheetPlaces places;
    places.LibraryFile = libraryFile.Path;
    places.DataDirFromLibraryDir = TARVEL_DATA_DIR_FROM_LIBRARY_DIR;
    places.InstallDataDir = TARVEL_INSTALL_DATA_DIR;
    places.BuildDir = TARVEL_BUILD_TREE;
    places.SourceDir = TARVEL_SOURCE_TREE;
    return places;
}

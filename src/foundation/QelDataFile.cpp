#include "QelDataFile.h"

#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelPath.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

// The build defines these for this file; a build that does not leaves the
// places empty, so that only the directories given are searched.
#ifndef TARVEL_DATA_DIR_FROM_LIBRARY_DIR
#define TARVEL_DATA_DIR_FROM_LIBRARY_DIR ""
#endif
#ifndef TARVEL_INSTALL_DATA_DIR
#define TARVEL_INSTALL_DATA_DIR ""
#endif

const char* const QelSourceTreeMarker = "TarvelModelSourceTree.txt";

namespace
{
bool _given(const char* text)
{
    return text && *text;
}

// directory/relative when it exists, else the empty text.
QelUnicodeString _fileIn(const char* directory, const QelUnicodeString& relative)
{
    if (!_given(directory))
        return QelUnicodeString();
    QelUnicodeString candidate(directory);
    QelMakePath(candidate, relative);
    struct stat status;
    return stat(candidate.CastToCharPtr(), &status) == 0 ? candidate : QelUnicodeString();
}

// The source tree named by the marker beside libraryFile, into tree; false
// when there is no marker (a library outside a build tree) or it names no
// absolute path.
bool _sourceTree(const char* libraryFile, char (&tree)[PATH_MAX])
{
    tree[0] = '\0';
    const char* slash = _given(libraryFile) ? strrchr(libraryFile, '/') : nullptr;
    if (!slash)
        return false;
    char marker[PATH_MAX];
    const int written = std::snprintf(marker, sizeof marker, "%.*s/%s", static_cast<int>(slash - libraryFile),
                                      libraryFile, QelSourceTreeMarker);
    if (written <= 0 || written >= static_cast<int>(sizeof marker))
        return false;
    FILE* file = std::fopen(marker, "rbe");
    if (!file)
        return false;
    const bool read = std::fgets(tree, sizeof tree, file) != nullptr;
    std::fclose(file);
    if (!read)
    {
        tree[0] = '\0';
        return true;
    }
    size_t length = strlen(tree);
    while (length > 0 && (tree[length - 1] == '\n' || tree[length - 1] == '\r'))
        tree[--length] = '\0';
    if (tree[0] != '/')
        tree[0] = '\0';
    return true;
}

// The data file below the data directory that lies beside the library, so
// that a staged or moved installation finds its own files.
QelUnicodeString _fileBesideLibrary(const QelUnicodeString& relative, const QelDataPlaces& places)
{
    if (!_given(places.LibraryFile) || !_given(places.DataDirFromLibraryDir))
        return QelUnicodeString();
    const char* slash = strrchr(places.LibraryFile, '/');
    if (!slash)
        return QelUnicodeString();
    char beside[PATH_MAX];
    const int directoryLength = static_cast<int>(slash - places.LibraryFile);
    const int written = std::snprintf(beside, sizeof beside, "%.*s/%s", directoryLength, places.LibraryFile,
                                      places.DataDirFromLibraryDir);
    // Canonical, so that a report names its sheet without "..".
    char canonical[PATH_MAX];
    if (written <= 0 || written >= static_cast<int>(sizeof beside) || !realpath(beside, canonical))
        return QelUnicodeString();
    return _fileIn(canonical, relative);
}
} // namespace

bool QelIsDataFileName(const QelUnicodeString& relative)
{
    const std::string_view text = relative.View();
    if (text.empty() || text.front() == '/' || text.find('\0') != std::string_view::npos)
        return false;
    std::size_t begin = 0;
    while (begin <= text.size())
    {
        std::size_t end = text.find('/', begin);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

QelUnicodeString QelFindDataFile(const QelUnicodeString& relative, const char* installPath,
                                 const QelListValQelUnicodeString* extraDirectories, const QelDataPlaces& places)
{
    if (!QelIsDataFileName(relative))
        return QelUnicodeString();
    if (_given(installPath))
    {
        QelUnicodeString found = QelFindPath(relative, QelUnicodeString(installPath));
        if (!found.IsNull())
            return found;
    }
    if (extraDirectories)
        for (int i = 1; i <= extraDirectories->Size(); ++i)
        {
            const QelUnicodeString& directory = (*extraDirectories)[i];
            if (directory.IsNull() || directory.View().find('\0') != std::string_view::npos)
                continue;
            QelUnicodeString found = _fileIn(directory.CastToCharPtr(), relative);
            if (!found.IsNull())
                return found;
        }
    QelUnicodeString found = _fileBesideLibrary(relative, places);
    if (!found.IsNull())
        return found;
    // A library used from its build tree (an install staged inside that tree
    // has been served above) never reads an installed copy of its files.
    char sourceTree[PATH_MAX];
    if (_sourceTree(places.LibraryFile, sourceTree))
        return _fileIn(sourceTree, relative);
    return _fileIn(places.InstallDataDir, relative);
}

const QelDataPlaces& QelOwnDataPlaces()
{
    // The file that holds this function: the shared library, or a program
    // linked with the library's objects. A static initialised on first use
    // is made once, whichever threads ask at the same time.
    static const struct OwnPlaces
    {
        char Path[PATH_MAX];
        QelDataPlaces Places;
        OwnPlaces()
        {
            Path[0] = '\0';
            Dl_info info;
            const bool found = dladdr(reinterpret_cast<void*>(&QelOwnDataPlaces), &info) && info.dli_fname &&
                               realpath(info.dli_fname, Path);
            if (!found)
            {
                // The main program may be known only by a name relative to a
                // directory left since.
                const ssize_t length = readlink("/proc/self/exe", Path, sizeof Path - 1);
                Path[length > 0 ? length : 0] = '\0';
            }
            Places.LibraryFile = Path;
            Places.DataDirFromLibraryDir = TARVEL_DATA_DIR_FROM_LIBRARY_DIR;
            Places.InstallDataDir = TARVEL_INSTALL_DATA_DIR;
        }
    } own;
    return own.Places;
}

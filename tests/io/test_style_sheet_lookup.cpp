// The order in which the default style sheet is looked for: the directories
// of "QelInstallPath", the data directory beside the library, then the
// source tree for a library inside its build tree, else the configured
// install data directory.

#include "TarvelStyleSheetLookup.h"

#include "../foundation/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
// Makes directory/resources/xsl/TarvelReport.xsl and answers its path.
std::string PutSheet(const std::string& directory)
{
    std::string path = directory;
    // mkdir makes one level per call, so the path grows part by part: "/env" becomes
    // "/env/resources", then "/env/resources/xsl". The directory passed in must exist already; a
    // level that is already there does no harm, since the result is not looked at.
    for (const char* part : {"resources", "xsl"})
    {
        path += std::string("/") + part;
        mkdir(path.c_str(), 0700);
    }
    path += "/TarvelReport.xsl";
    // The stream is a temporary that closes at the end of this statement, so the sheet is on disk
    // before its path is returned.
    std::ofstream(path) << "<x/>";
    return path;
}

// Makes a single level, so callers have to name a parent before its children, as the list in the
// test below does.
void MakeDir(const std::string& path)
{
    mkdir(path.c_str(), 0700);
}
} // namespace

TEST(StyleSheetLookup, EachPlaceInItsTurn)
{
    TempDir root;
    ASSERT_TRUE(root.Valid());
    const std::string r = root.Path();
    // An installed tree: prefix/lib/libTarvelModel.so and
    // prefix/share/TarvelModel; a second, configured install; a build tree
    // with its source tree; a directory of "QelInstallPath".
    for (const char* d : {"/prefix", "/prefix/lib", "/prefix/share", "/prefix/share/TarvelModel", "/configured",
                          "/build", "/build/stage", "/build/stage/lib", "/build/stage/share",
                          "/build/stage/share/TarvelModel", "/source", "/env", "/empty", "/bare", "/bare/lib"})
        MakeDir(r + d);
    // Empty files take the part of the libraries: the rows hand over their paths, and only where
    // they lie sets them apart.
    std::ofstream(r + "/prefix/lib/libTarvelModel.so") << "";
    std::ofstream(r + "/build/libTarvelModel.so") << "";
    std::ofstream(r + "/bare/lib/libTarvelModel.so") << "";
    std::ofstream(r + "/build/stage/lib/libTarvelModel.so") << "";
    // Each sheet has a path of its own, so the path that comes back tells which place answered.
    const std::string staged = PutSheet(r + "/build/stage/share/TarvelModel");
    const std::string beside = PutSheet(r + "/prefix/share/TarvelModel");
    const std::string configured = PutSheet(r + "/configured");
    const std::string source = PutSheet(r + "/source");
    const std::string env = PutSheet(r + "/env");

    const std::string installedLib = r + "/prefix/lib/libTarvelModel.so";
    const std::string buildLib = r + "/build/libTarvelModel.so";
    const std::string bareLib = r + "/bare/lib/libTarvelModel.so";
    const std::string stagedLib = r + "/build/stage/lib/libTarvelModel.so";
    // The first directory of the list holds no sheet, so finding the second one shows that a miss
    // does not end the walk through the list.
    const std::string envList = r + "/empty:" + r + "/env";
    const std::string emptyDir = r + "/empty";
    const std::string configuredDir = r + "/configured";
    const std::string buildDir = r + "/build";
    const std::string sourceDir = r + "/source";
    // Not among the directories made above, so a place set to it cannot hold a sheet.
    const std::string noDir = r + "/none";
    const struct
    {
        const char* Name;
        const char* InstallPath;
        const std::string* Library;
        const std::string* InstallDataDir;
        const std::string* SourceDir;
        // Empty when no sheet may be found. The row without sources expects this although the
        // configured directory has a sheet: a build-tree library does not fall back to it.
        std::string Expected;
    } rows[] = {
        {"the variable comes first", envList.c_str(), &installedLib, &configuredDir, &sourceDir, env},
        {"and also for a build-tree library", envList.c_str(), &buildLib, &configuredDir, &sourceDir, env},
        {"a variable without the sheet is passed over", emptyDir.c_str(), &installedLib, &configuredDir, &sourceDir,
         beside},
        {"beside the installed library", nullptr, &installedLib, &configuredDir, &sourceDir, beside},
        {"the configured data directory", nullptr, &bareLib, &configuredDir, &sourceDir, configured},
        {"a build-tree library uses its source tree", nullptr, &buildLib, &configuredDir, &sourceDir, source},
        {"an install staged inside the build tree", nullptr, &stagedLib, &configuredDir, &sourceDir, staged},
        {"a build tree without its sources", nullptr, &buildLib, &configuredDir, &noDir, ""},
        {"nothing anywhere", emptyDir.c_str(), &bareLib, &noDir, &sourceDir, ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.Name);
        TarvelStyleSheetPlaces places;
        places.LibraryFile = row.Library->c_str();
        // Taken from the library's directory: /prefix/lib leads to /prefix/share/TarvelModel, and
        // /build/stage/lib to the staged copy. From /build or /bare/lib it leads to a directory
        // that was not made.
        places.DataDirFromLibraryDir = "../share/TarvelModel";
        places.InstallDataDir = row.InstallDataDir->c_str();
        // The same for all rows, so the library's path alone decides whether the source tree
        // counts. The staged library lies under it too, but the sheet beside it is found first.
        places.BuildDir = buildDir.c_str();
        places.SourceDir = row.SourceDir->c_str();
        EXPECT_EQ(row.Expected, TarvelFindStyleSheet(row.InstallPath, places).UTF8());
    }
}

// This test program holds the library's objects and lives in the build tree.
TEST(StyleSheetLookup, OwnPlacesOfABuildTreeProgram)
{
    const TarvelStyleSheetPlaces places = TarvelOwnStyleSheetPlaces();
    ASSERT_NE(places.LibraryFile, nullptr);
    char binaryDir[PATH_MAX];
    // The comparison below is one of plain text, so links in the configured path are resolved
    // first.
    ASSERT_NE(realpath(TARVEL_BINARY_DIR, binaryDir), nullptr);
    // rfind from position 0 can match only at the start, which makes this a prefix test. The added
    // slash keeps a sibling such as "/build2" from passing for "/build".
    EXPECT_EQ(std::string(places.LibraryFile).rfind(std::string(binaryDir) + "/", 0), 0u) << places.LibraryFile;
    // A null install path leaves the environment out, so the answer comes from the program's own
    // places.
    EXPECT_EQ(std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl",
              TarvelFindStyleSheet(nullptr, places).UTF8());
}

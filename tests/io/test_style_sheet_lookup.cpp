// The order in which the default style sheet and the other data files are
// looked for: the directories of "QelInstallPath", those a caller adds, the
// data directory beside the library, then the source tree for a library
// inside its build tree, else the configured install data directory.

#include "TarvelStyleSheetLookup.h"

#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelMsgCatalog.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelReportService.h>

#include "EnvironmentGuard.h"
#include "../foundation/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
// Makes directory/resources/xsl/TarvelReport.xsl and answers its path.
std::string PutSheet(const std::string& directory)
{
    // The directory itself must exist already, because only the two levels below it are made.
    std::string path = directory;
    for (const char* part : {"resources", "xsl"})
    {
        // mkdir makes one level at a time, so the path grows part by part, parent first.
        path += std::string("/") + part;
        mkdir(path.c_str(), 0700);
    }
    path += "/TarvelReport.xsl";
    // The unnamed stream closes at the end of the statement, so the sheet is complete on disk
    // before its path is returned.
    std::ofstream(path) << "<x/>";
    return path;
}

// Makes the last level only, so callers list a parent before its children, as "/prefix" before
// "/prefix/lib". The result is not checked; a missing directory shows up later as a wrong lookup.
void MakeDir(const std::string& path)
{
    mkdir(path.c_str(), 0700);
}
} // namespace

// The tree is built once and stays the same. The rows vary only the variable's text, the library's
// path, the configured directory and the marker, so the path returned tells which place won.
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
    // The library files are empty; the rows hand over their paths, from which the neighbouring
    // data directory is worked out.
    std::ofstream(r + "/prefix/lib/libTarvelModel.so") << "";
    std::ofstream(r + "/build/libTarvelModel.so") << "";
    std::ofstream(r + "/bare/lib/libTarvelModel.so") << "";
    std::ofstream(r + "/build/stage/lib/libTarvelModel.so") << "";
    // Every sheet gets a different path. "/empty" and "/bare" exist without one, so that a place
    // can be passed over.
    const std::string staged = PutSheet(r + "/build/stage/share/TarvelModel");
    const std::string beside = PutSheet(r + "/prefix/share/TarvelModel");
    const std::string configured = PutSheet(r + "/configured");
    const std::string source = PutSheet(r + "/source");
    const std::string env = PutSheet(r + "/env");

    const std::string installedLib = r + "/prefix/lib/libTarvelModel.so";
    const std::string buildLib = r + "/build/libTarvelModel.so";
    const std::string bareLib = r + "/bare/lib/libTarvelModel.so";
    const std::string stagedLib = r + "/build/stage/lib/libTarvelModel.so";
    // Two directories joined by a colon, the first without a sheet: the search has to go on within
    // the variable's list.
    const std::string envList = r + "/empty:" + r + "/env";
    const std::string emptyDir = r + "/empty";
    const std::string configuredDir = r + "/configured";
    // This directory is never made, so it serves both as a configured directory and as a source
    // tree that is not there.
    const std::string noDir = r + "/none";
    // The marker beside the build tree's library names its source tree.
    const std::string marker = r + "/build/TarvelModelSourceTree.txt";
    const std::string sourceLine = r + "/source\n";
    const std::string sourceBare = r + "/source";
    const std::string noneLine = r + "/none\n";
    const struct
    {
        const char* Name;
        // Null means the variable is unset. The text is given to the lookup directly, so this test
        // does not change the environment.
        const char* InstallPath;
        // Points at the strings above, which outlive the table.
        const std::string* Library;
        const std::string* InstallDataDir;
        // A marker beside the library settles the search: with one that names a missing tree, a
        // relative path or nothing, the answer is empty although the configured directory has the
        // sheet. Without the file, the same library falls through to the configured directory.
        // "/bare/lib" has no marker beside it, so the marker text has no effect in its rows.
        const char* Marker; // null: no marker
        // Empty when no place holds the sheet. Compared as text, so "/prefix/lib" with
        // "../share/TarvelModel" must come back as "/prefix/share/TarvelModel", without the step
        // up.
        std::string Expected;
    } rows[] = {
        {"the variable comes first", envList.c_str(), &installedLib, &configuredDir, sourceLine.c_str(), env},
        {"and also for a build-tree library", envList.c_str(), &buildLib, &configuredDir, sourceLine.c_str(), env},
        {"a variable without the sheet is passed over", emptyDir.c_str(), &installedLib, &configuredDir,
         sourceLine.c_str(), beside},
        {"beside the installed library", nullptr, &installedLib, &configuredDir, sourceLine.c_str(), beside},
        {"the configured data directory", nullptr, &bareLib, &configuredDir, sourceLine.c_str(), configured},
        {"a build-tree library uses its source tree", nullptr, &buildLib, &configuredDir, sourceLine.c_str(),
         source},
        {"a marker without a line end", nullptr, &buildLib, &configuredDir, sourceBare.c_str(), source},
        {"an install staged inside the build tree", nullptr, &stagedLib, &configuredDir, sourceLine.c_str(), staged},
        {"a build tree without its sources", nullptr, &buildLib, &configuredDir, noneLine.c_str(), ""},
        {"a marker that names no absolute path", nullptr, &buildLib, &configuredDir, "source\n", ""},
        {"an empty marker", nullptr, &buildLib, &configuredDir, "", ""},
        {"the same library without its marker", nullptr, &buildLib, &configuredDir, nullptr, configured},
        {"nothing anywhere", emptyDir.c_str(), &bareLib, &noDir, sourceLine.c_str(), ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // Clears the marker of the row before, which would otherwise still be there for the row
        // that needs none. On the first turn there is nothing to remove, and the failure does no
        // harm.
        std::remove(marker.c_str());
        // Tests the pointer, not the text: "" makes an empty marker file, which is a different
        // case from no file.
        if (row.Marker)
            std::ofstream(marker) << row.Marker;
        QelDataPlaces places;
        places.LibraryFile = row.Library->c_str();
        // Taken from the directory of the library: "/build/stage/lib" leads to the staged install,
        // while "/build" leads to a "share" beside it that does not exist.
        places.DataDirFromLibraryDir = "../share/TarvelModel";
        places.InstallDataDir = row.InstallDataDir->c_str();
        EXPECT_EQ(row.Expected, TarvelFindStyleSheet(row.InstallPath, nullptr, places).UTF8());
    }
}

// This test program holds the library's objects and lives in the build tree,
// with the marker that names the source tree beside it.
TEST(StyleSheetLookup, OwnPlacesOfABuildTreeProgram)
{
    const QelDataPlaces& places = QelOwnDataPlaces();
    // An ASSERT, because the path is made into a std::string below, which must not be given null.
    ASSERT_NE(places.LibraryFile, nullptr);
    char binaryDir[PATH_MAX];
    // Resolves symbolic links in the build directory, so that it can be compared with the
    // library's path. PATH_MAX is the room realpath needs for its answer.
    ASSERT_NE(realpath(TARVEL_BINARY_DIR, binaryDir), nullptr);
    // rfind from position 0 gives 0 only when the path starts with the directory. The added slash
    // keeps a sibling such as "build2" from matching "build".
    EXPECT_EQ(std::string(places.LibraryFile).rfind(std::string(binaryDir) + "/", 0), 0u) << places.LibraryFile;
    // With no variable given, the marker beside this program must lead to the source tree's own
    // sheet.
    EXPECT_EQ(std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl",
              TarvelFindStyleSheet(nullptr, nullptr, places).UTF8());
}

namespace
{
// Sets or unsets "QelInstallPath" for the time of a test, then restores it.
struct InstallPathGuard : EnvironmentGuard
{
    explicit InstallPathGuard(const char* value) : EnvironmentGuard("QelInstallPath", value) {}
};

// Keeps the order given, which is the order of the search. Empty strings are appended as well,
// since one row passes one to show that it is skipped.
QelListValQelUnicodeString Directories(std::initializer_list<std::string> directories)
{
    QelListValQelUnicodeString list;
    for (const std::string& directory : directories)
        list.Append(QelUnicodeString(directory.c_str()));
    return list;
}
} // namespace

// The public lookups: a caller's directories come after the variable and
// before the library's own places (here the source tree of this build tree).
TEST(StyleSheetLookup, CallersDirectoriesComeAfterTheVariable)
{
    TempDir root;
    ASSERT_TRUE(root.Valid());
    const std::string r = root.Path();
    // Here "/none" does exist but holds nothing, unlike the path of that name in the first test.
    for (const char* d : {"/env", "/extra", "/other", "/none"})
        MakeDir(r + d);
    const std::string envSheet = PutSheet(r + "/env");
    const std::string extraSheet = PutSheet(r + "/extra");
    // The schema is put only under "/other", so that row must pass "/extra", which has a sheet but
    // no schema.
    MakeDir(r + "/other/resources");
    MakeDir(r + "/other/resources/schema");
    const std::string schema = r + "/other/resources/schema/report.xsd";
    std::ofstream(schema) << "<xs:schema/>";
    // The library's own places lead to the real source tree, so these two files must exist there.
    const std::string sourceSheet = std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl";
    const std::string sourceCatalog = std::string(TARVEL_SOURCE_DIR) + "/resources/msgcatalog/Units.nls";
    const std::string env = r + "/env";

    const struct
    {
        const char* Name;
        const char* InstallPath;
        // Held by value, so each row owns its list for as long as the table lives.
        QelListValQelUnicodeString Extra;
        // Judged by its form before any search: empty or absolute paths and those with a "..", "."
        // or empty part are refused. "../extra/resources/xsl/TarvelReport.xsl" would lead from
        // "/extra" back to a sheet that exists, and is refused all the same.
        const char* Relative;
        // A file found nowhere gives QEL_S_FALSE, which is no error; a path of a bad form gives
        // QEL_E_INVALIDARG.
        long Result;
        std::string Expected;
    } rows[] = {
        {"the variable before the caller's", env.c_str(), Directories({r + "/extra"}),
         "resources/xsl/TarvelReport.xsl", QEL_S_OK, envSheet},
        {"the caller's in their order", nullptr, Directories({r + "/none", "", r + "/extra", r + "/env"}),
         "resources/xsl/TarvelReport.xsl", QEL_S_OK, extraSheet},
        {"the caller's before the library's own", nullptr, Directories({r + "/extra"}),
         "resources/xsl/TarvelReport.xsl", QEL_S_OK, extraSheet},
        {"the library's own last", nullptr, Directories({r + "/none"}), "resources/xsl/TarvelReport.xsl",
         QEL_S_OK, sourceSheet},
        {"any data file", nullptr, Directories({r + "/extra", r + "/other"}), "resources/schema/report.xsd",
         QEL_S_OK, schema},
        {"a catalog of the library's", env.c_str(), Directories({}), "resources/msgcatalog/Units.nls", QEL_S_OK,
         sourceCatalog},
        {"held nowhere", env.c_str(), Directories({r + "/extra"}), "resources/schema/none.xsd", QEL_S_FALSE, ""},
        {"empty", nullptr, Directories({r + "/extra"}), "", QEL_E_INVALIDARG, ""},
        {"absolute", nullptr, Directories({r + "/extra"}), "/etc/hostname", QEL_E_INVALIDARG, ""},
        {"up and out", nullptr, Directories({r + "/extra"}), "../extra/resources/xsl/TarvelReport.xsl",
         QEL_E_INVALIDARG, ""},
        {"up inside", nullptr, Directories({r + "/extra"}), "resources/../resources/xsl/TarvelReport.xsl",
         QEL_E_INVALIDARG, ""},
        {"a dot part", nullptr, Directories({r + "/extra"}), "./resources/xsl/TarvelReport.xsl", QEL_E_INVALIDARG,
         ""},
        {"an empty part", nullptr, Directories({r + "/extra"}), "resources//xsl/TarvelReport.xsl",
         QEL_E_INVALIDARG, ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // A named object inside the loop, so the variable holds for both lookups of the row and is
        // restored before the next one.
        InstallPathGuard guard(row.InstallPath);
        // Starts with a text that is no answer, so the rows that expect an empty path also show
        // that the lookup clears it.
        QelUnicodeString path("stale");
        EXPECT_EQ(row.Result, TarvelBasicNode::FindDataFile(QelUnicodeString(row.Relative), row.Extra, path));
        EXPECT_EQ(row.Expected, path.UTF8());
        // The sheet's own lookup must give the same result and path as the general one. The rows
        // for other files, and those that spell the sheet's path differently, have no counterpart
        // there.
        if (std::string(row.Relative) == "resources/xsl/TarvelReport.xsl")
        {
            QelUnicodeString sheet("stale");
            EXPECT_EQ(row.Result, TarvelBasicNode::GetDefaultReportStyleSheet(row.Extra, sheet));
            EXPECT_EQ(row.Expected, sheet.UTF8());
        }
    }
}

// Message catalogs are found as the sheet is: a national-language metric of
// this build-tree program gets its text whether "QelInstallPath" is unset,
// leads to the catalogs, or is set without them.
TEST(StyleSheetLookup, CatalogsAreFoundAsTheSheetIs)
{
    TempDir empty;
    ASSERT_TRUE(empty.Valid());
    // The catalog must be found in all three cases; in the first and last only the library's own
    // places can supply it.
    const struct
    {
        const char* Name;
        const char* InstallPath;
    } rows[] = {
        {"unset", nullptr},
        {"the source tree", TARVEL_SOURCE_DIR},
        {"a directory without catalogs", empty.Path().c_str()},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.Name);
        InstallPathGuard guard(row.InstallPath);
        // A catalog kept from the row before would answer without any search. The cache is cleared
        // after the variable is set, so that the lookup runs under this row's setting.
        QelMsgCatalog::ClearCache();
        // The execution and the metrics need a model, so each row opens one and closes it again at
        // its end.
        ASSERT_EQ(QEL_S_OK, TarvelReportService::InitTarvelModel());
        TarvelExecution* execution = nullptr;
        ASSERT_EQ(QEL_S_OK, TarvelReportService::CreateExecution(QelUnicodeString("Run"), execution));
        TarvelMetric* metric = nullptr;
        EXPECT_EQ(QEL_S_OK, TarvelReportService::CreateMetric(execution, QelUnicodeString("Length"),
                                                              TarvelBasicNode::NlsStringKind,
                                                              QelUnicodeString("Units.Length"), 1, metric));
        // Stops the test before the metric is used below, since the check on CreateMetric does not
        // end it.
        ASSERT_NE(metric, nullptr);
        QelString key;
        QelUnicodeString text;
        EXPECT_EQ(QEL_S_OK, metric->GetNlsValue(key, text));
        // The text comes from the catalog and not from the call, which passed only the key
        // "Units.Length".
        EXPECT_EQ("Length in metres", text.UTF8());
        // A key the catalog does not hold gives QEL_S_FALSE rather than a failure. The call reuses
        // the metric pointer, so it comes after the last use of the first metric.
        EXPECT_EQ(QEL_S_FALSE, TarvelReportService::CreateMetric(execution, QelUnicodeString("Unknown"),
                                                                 TarvelBasicNode::NlsStringKind,
                                                                 QelUnicodeString("Units.Unknown"), 1, metric));
        EXPECT_EQ(QEL_S_OK, TarvelReportService::CloseTarvelModel());
    }
    // Drops what the last row loaded, so that later tests look up their catalogs under the
    // restored variable.
    QelMsgCatalog::ClearCache();
}

// Saving the facade's model: results and trace lines, the style-sheet
// reference, the formats, failed writes, and a model loaded back from its
// report.

#include "test_service_support.h"
#include "EnvironmentGuard.h"

#include "../foundation/TempDir.h"

#include <TarvelModel/QelResult.h>

#include <cstdlib>
#include <string>

namespace
{
using Service = TarvelReportService;

// Drives the static report service through scratch directories and judges it by return codes,
// captured trace text and the files left on disk. A test that needs content calls SmallModel to
// fill the service's global model, saves it, then reads the file back. That model is shared state,
// so EveryState closes it after each pass, and the reload test closes it before starting a new
// one. The install path variable is process-wide too, so tests that depend on it change it through
// a scoped guard. The filter below is 2 + 4 + 8 + 16 = 30, which the trace prints as 1E.
const int cFilter = 2 | 4 | 8 | 16;

// Sets or unsets "QelInstallPath" for the time of a test, then restores it.
struct InstallPathGuard : EnvironmentGuard
{
    explicit InstallPathGuard(const char* value) : EnvironmentGuard("QelInstallPath", value) {}
};

// True for anything stat can reach, directories included; a failure of any kind counts as absent.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ReportSaveTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. If the directory is not valid, the fatal assertion
        // here keeps the test body from running.
        ServiceTest::SetUp();
        ASSERT_TRUE(dir.Valid());
    }
    std::string Path(const char* name) const
    {
        return dir.Path() + "/" + name;
    }
    // A model with an execution, an object and a notification.
    static void SmallModel()
    {
        TarvelExecution* e = ModelWithExecution();
        TarvelObject* o = nullptr;
        TarvelNotification* n = nullptr;
        ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "00AB", o, nullptr), 0);
        ASSERT_EQ(Service::CreateNotification(o, 8, "W", "look", n), 0);
        ASSERT_EQ(e->SetStatus(2), 0);
    }

    TempDir dir;
};
} // namespace

TEST_F(ReportSaveTest, EveryState)
{
    // Indexed by state: 0 has no model, 1 has a model without an execution, 2 has both. Only the
    // missing model gives 1 and leaves no file; an empty model still saves.
    const long expected[] = {1, 0, 0};
    for (int state = 0; state <= 2; ++state)
    {
        SCOPED_TRACE(state);
        if (state >= 1)
        {
            ASSERT_EQ(Service::InitTarvelModel(), 0);
        }
        TarvelExecution* e = nullptr;
        if (state >= 2)
        {
            ASSERT_EQ(Service::CreateExecution("Run", e), 0);
        }
        std::string path = Path(("state" + std::to_string(state) + ".xml").c_str());
        long full = 0, shortForm = 0;
        TraceOn();
        // Both overloads run inside one capture, so the text compared below also fixes their order
        // and shows that each call traces one line, even when it returns 1.
        std::string out = Captured([&] {
            full = Service::SaveReport(path.c_str(), "sheet.xsl", cFilter, 1);
            shortForm = Service::SaveReport((path + ".json").c_str(), 0x12345678, 2);
        });
        TraceOff();
        EXPECT_EQ(full, expected[state]);
        EXPECT_EQ(shortForm, expected[state]);
        // The filter is upper-case hex padded with spaces to eight places: 1E gets six spaces in
        // front, while 12345678 fills the width.
        EXPECT_EQ(out, "Tarvel_XML: Start TarvelReportService::SaveReport(" + path + ") / Filter: 0x      1E\n"
                       "Tarvel_XML: Start TarvelReportService::SaveReport(" + path + ".json) / Filter: 0x12345678\n");
        EXPECT_EQ(Exists(path), state >= 1);
        EXPECT_EQ(Exists(path + ".json"), state >= 1);
        if (state == 2)
        {
            std::string xml = ReadFile(path);
            EXPECT_TRUE(Contains(xml, "Name=\"ObjectSet\""));
            EXPECT_TRUE(Contains(xml, "Name=\"DefaultDataSource\""));
            EXPECT_TRUE(Contains(xml, "Rendal"));
        }
        // Runs in state 0 as well, where nothing was initialised, so that the next pass begins
        // from a closed model.
        Service::CloseTarvelModel();
    }
}

TEST_F(ReportSaveTest, StyleSheetReference)
{
    SmallModel();
    TempDir installed, empty;
    // Only this directory gets a sheet; the other stays bare, so a search through it has to move
    // on.
    ASSERT_TRUE(MakeDirectories(installed.Path() + "/resources/xsl"));
    const std::string sheet = installed.Path() + "/resources/xsl/TarvelReport.xsl";
    ASSERT_TRUE(WriteFile(sheet, "<xsl:stylesheet/>"));
    const std::string sourceSheet = std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl";
    struct Row
    {
        const char* Name;
        std::string Caller;
        const char* InstallPath;
        std::string Reference; // empty: no reference at all
    } rows[] = {
        {"caller's sheet", "my.xsl", empty.Path().c_str(), "href=\"my.xsl\""},
        {"caller's sheet wins", "my.xsl", installed.Path().c_str(), "href=\"my.xsl\""},
        {"installed default", "", installed.Path().c_str(), "href=\"" + sheet + "\""},
        {"second directory of the list", "", nullptr, "href=\"" + sheet + "\""},
        // This test program lives in the build tree: without an installed
        // sheet it finds the source tree's.
        {"nothing installed", "", empty.Path().c_str(), "href=\"" + sourceSheet + "\""},
        {"variable unset", "", nullptr, "href=\"" + sourceSheet + "\""},
    };
    const std::string list = empty.Path() + ":" + installed.Path();
    // Replaces the null placeholder, which would otherwise unset the variable and repeat the last
    // row's case. The bare directory comes first in the list, so the expected sheet can only come
    // from the second entry. The pointer belongs to list, which must outlive the loop.
    rows[3].InstallPath = list.c_str();
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        // Built anew for each row and destroyed at the end of the pass, so one row's path never
        // reaches the next.
        InstallPathGuard guard(row.InstallPath);
        std::string path = Path(("sheet" + std::to_string(n++) + ".xml").c_str());
        ASSERT_EQ(Service::SaveReport(path.c_str(), row.Caller.c_str(), cFilter, 1), 0);
        std::string xml = ReadFile(path);
        if (row.Reference.empty())
            EXPECT_FALSE(Contains(xml, "xml-stylesheet")) << xml.substr(0, 200);
        else
            EXPECT_TRUE(Contains(xml, "<?xml-stylesheet type=\"text/xsl\" " + row.Reference + "?>"))
                << xml.substr(0, 200);
        // The short form is the long one with an empty sheet.
        if (row.Caller.empty())
        {
            // Must stay within the guard's scope, since both forms have to search the same install
            // path. The contents are compared whole, so two saves of an unchanged model must match
            // byte for byte.
            ASSERT_EQ(Service::SaveReport((path + ".short").c_str(), cFilter, 1), 0);
            EXPECT_EQ(ReadFile(path + ".short"), xml);
        }
    }
}

TEST_F(ReportSaveTest, Formats)
{
    SmallModel();
    // Unsets the variable so the result does not depend on the environment the tests are started
    // from.
    InstallPathGuard guard(nullptr);
    const struct
    {
        int Format;
        char First;
    } rows[] = {{0, '<'}, {1, '<'}, {2, '{'}, {3, '<'}, {-1, '<'}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.Format);
        std::string path = Path(("format" + std::to_string(row.Format)).c_str());
        ASSERT_EQ(Service::SaveReport(path.c_str(), cFilter, row.Format), 0);
        std::string text = ReadFile(path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], row.First);
        EXPECT_TRUE(Contains(text, "00AB"));
    }
}

TEST_F(ReportSaveTest, FailedWrites)
{
    SmallModel();
    // The directory "missing" is never created, so the file cannot be opened; the last check shows
    // that saving does not create it either.
    const std::string missing = Path("missing/report.xml");
    EXPECT_EQ(Service::SaveReport(missing.c_str(), cFilter, 1), QEL_E_FAIL);
    EXPECT_EQ(Service::SaveReport(missing.c_str(), "my.xsl", cFilter, 1), QEL_E_FAIL);
    EXPECT_EQ(Service::SaveReport(missing.c_str(), cFilter, 2), QEL_E_FAIL);
    EXPECT_FALSE(Exists(missing));
    // No file name: nothing can be written.
    EXPECT_EQ(Service::SaveReport("", cFilter, 1), QEL_E_FAIL);
    EXPECT_EQ(Service::SaveReport("", "my.xsl", cFilter, 1), QEL_E_FAIL);

    // A file name full of conversion directives is only an argument.
    const std::string odd = Path("missing/%s%n%x.xml");
    TraceOn();
    long result = 0;
    std::string out = Captured([&] { result = Service::SaveReport(odd.c_str(), 0, 1); });
    TraceOff();
    EXPECT_EQ(result, QEL_E_FAIL);
    EXPECT_EQ(out, "Tarvel_XML: Start TarvelReportService::SaveReport(" + odd + ") / Filter: 0x       0\n");
}

TEST_F(ReportSaveTest, LoadedExecutionBecomesCurrent)
{
    SmallModel();
    const std::string path = Path("loaded.xml");
    ASSERT_EQ(Service::SaveReport(path.c_str(), cFilter, 1), 0);
    ASSERT_EQ(Service::CloseTarvelModel(), 0);

    // A new model, the report loaded into its root.
    ASSERT_EQ(Service::InitTarvelModel(), 0);
    TarvelNode* root = Service::_xTarvelModelRoot;
    ASSERT_EQ(root->LoadFromFile(path.c_str(), 1), 0);
    // The cast gives null both when no child is found and when the node is of another type, so the
    // next assertion covers both.
    TarvelExecution* loaded = dynamic_cast<TarvelExecution*>(root->ScanChildren(TarvelBasicNode::ExecutionCode, nullptr));
    ASSERT_NE(loaded, nullptr);
    // Loading only builds the tree under the root; the service's own pointers stay unset until the
    // execution is made current.
    EXPECT_EQ(Service::_xObjectSet, nullptr);

    ASSERT_EQ(Service::SetExecutionAsCurrent(loaded), 0);
    ASSERT_NE(Service::_xObjectSet, nullptr);
    ASSERT_NE(Service::_xDefaultDataSource, nullptr);
    // The object set must be the one inside the loaded execution, not a new one placed elsewhere.
    EXPECT_EQ(Service::_xObjectSet->GetFather(), loaded);
    EXPECT_EQ(Service::_xObjectSet->GetName(), QelUnicodeString("ObjectSet"));
    EXPECT_EQ(Service::_xDefaultDataSource->GetRepositoryType(), QelUnicodeString("Rendal"));

    // The loaded object is found by its OID, and the run goes on.
    QelListPtrTarvelNode found;
    EXPECT_EQ(Service::SearchByOid(2, "00AB", found), 0);
    TarvelObject* more = nullptr;
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, "00AC", more, nullptr), 0);
    EXPECT_EQ(more->GetFather(), Service::_xObjectSet);
    // Saves over the file that was loaded. The first save had no 00AC, so finding it proves that
    // the contents were replaced.
    EXPECT_EQ(Service::SaveReport(path.c_str(), cFilter, 1), 0);
    EXPECT_TRUE(Contains(ReadFile(path), "00AC"));
}

// Report files: a whole document to a named file or a caller's writer, bare
// elements appended to an open descriptor or a caller's writer, the
// style-sheet reference, failed saves, and the default style sheet lookup.

#include <TarvelModel/QelFile.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "../foundation/TempDir.h"
#include "EnvironmentGuard.h"
#include "../stream/test_walk_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TarvelTest::ExampleTree;
using TarvelTest::ScratchDirectory;

namespace
{

using U = QelUnicodeString;

// Filter for most saves here. The value 30 does not contain the bit 0x80, so the rows that add it
// pass 158 and differ in that bit alone.
const int cExampleMask = 30;

U Path(const std::string& path)
{
    return U(path.c_str());
}

using Environment = EnvironmentGuard;

} // namespace

TEST(ReportFiles, TheFormatCodeChoosesTheWriter)
{
    ScratchDirectory directory;
    ExampleTree tree;
    const struct
    {
        // Only 2 selects JSON. The values 3 and -1 stand for codes without a writer of their own
        // and must fall back to XML like 0 and 1.
        int Format;
        const char* Start;
    } rows[] = {{0, "<?xml version="}, {1, "<?xml version="}, {2, "{\"class\":\"Node\""}, {3, "<?xml version="},
                {-1, "<?xml version="}};
    for (const auto& row : rows)
    {
        // The code becomes part of the name, as in report-1, so the five rows leave five separate
        // files for the count at the end.
        const std::string file = directory.File("report" + std::to_string(row.Format));
        EXPECT_EQ(0, tree.root->SaveStreamAsFile(Path(file), cExampleMask, U("s.xsl"), row.Format));
        const std::string text = TarvelTest::ReadFile(file);
        // Position 0 means the file begins with this text, with no byte order mark or blank before
        // it.
        EXPECT_EQ(0u, text.find(row.Start)) << row.Format;
        // No extension is added; JSON carries no style sheet.
        EXPECT_EQ(row.Format != 2, text.find("s.xsl") != std::string::npos) << row.Format;
        if (row.Format == 2)
            EXPECT_JSON_TOOL_ACCEPTS(text);
        else
            EXPECT_TRUE(TarvelTest::ReadXml(text).WellFormed);
    }
    // Exactly one entry per row: the saves leave no temporary file beside the reports.
    EXPECT_EQ(5u, directory.Entries().size());
}

TEST(ReportFiles, AnEmptyFileNameWritesNothing)
{
    ScratchDirectory directory;
    ExampleTree tree;
    // The answer is 1, not 0, so a caller can tell that no report was made.
    EXPECT_EQ(1, tree.root->SaveStreamAsFile(U(), cExampleMask, U(), 1));
    EXPECT_TRUE(directory.Entries().empty());
}

TEST(ReportFiles, TheStyleSheetReference)
{
    ScratchDirectory directory;
    ExampleTree tree;
    const struct
    {
        const char* Sheet;
        int Mask;
        const char* Line;   // the third line, or "" when the body follows the notice
    } rows[] = {
        {"", cExampleMask, ""},
        {"", cExampleMask | 0x80, ""},
        {"/opt/x/TarvelReport.xsl", cExampleMask, "<?xml-stylesheet type=\"text/xsl\" href=\"/opt/x/TarvelReport.xsl\"?>"},
        {"opt/x/TarvelReport.xsl", cExampleMask | 0x80,
         "<?xml-stylesheet type=\"text/xsl\" href=\"file:///opt/x/TarvelReport.xsl\"?>"},
        // The path is an attribute value: escaped.
        {"a&b\"<c>.xsl", cExampleMask, "<?xml-stylesheet type=\"text/xsl\" href=\"a&amp;b&quot;&lt;c&gt;.xsl\"?>"},
    };
    for (const auto& row : rows)
    {
        // The rows share one file name, so each save after the first also has to replace an
        // existing report completely.
        const std::string file = directory.File("sheet.xml");
        ASSERT_EQ(0, tree.root->SaveStreamAsFile(Path(file), row.Mask, U(row.Sheet), 1));
        const std::string text = TarvelTest::ReadFile(file);
        // Finds the end of the second line, then cuts out the third. With line ends at 38, 90 and
        // 150, the cut starts at 91 and is 59 characters long. The first two lines are the XML
        // declaration and the notice.
        const std::size_t second = text.find('\n', text.find('\n') + 1);
        const std::string third = text.substr(second + 1, text.find('\n', second + 1) - second - 1);
        if (*row.Line)
            EXPECT_EQ(row.Line, third) << row.Sheet;
        else
            EXPECT_EQ("<Node Id=\"1\" Name=\"Root\">", third) << row.Sheet;
        // Parsing the whole document also catches a style-sheet path whose special characters
        // would break the markup.
        const TarvelTest::XmlReading reading = TarvelTest::ReadXml(text);
        EXPECT_TRUE(reading.WellFormed) << reading.Error;
    }
}

TEST(ReportFiles, TheSameModelSavedTwiceGivesTheSameBytes)
{
    ScratchDirectory directory;
    ExampleTree tree;
    // Both passes use the same two names, so the JSON pass writes over the XML files of the first.
    for (int format : {1, 2})
    {
        const std::string first = directory.File("first"), second = directory.File("second");
        // Any content that changed from one save to the next would break the byte comparison
        // below, so the output must depend on the model and the arguments alone.
        ASSERT_EQ(0, tree.root->SaveStreamAsFile(Path(first), 0xFFFF, U("s.xsl"), format));
        ASSERT_EQ(0, tree.root->SaveStreamAsFile(Path(second), 0xFFFF, U("s.xsl"), format));
        EXPECT_EQ(TarvelTest::ReadFile(first), TarvelTest::ReadFile(second));
    }
}

TEST(ReportFiles, ACallersWriterGetsTheWholeDocument)
{
    ScratchDirectory directory;
    ExampleTree tree;
    const std::string file = directory.File("callers.xml");
    unsigned int descriptor = 0;
    // QelFOpen answers a negative value on failure and returns the descriptor through its last
    // argument, which is usable only after this check.
    ASSERT_GE(QelFOpen(Path(file), "w+", descriptor), 0);
    {
        // The writer works on a descriptor it did not open. The inner block ends its life before
        // the caller writes again, so no text it still holds can land after the closing comment.
        TarvelXMLStream writer(descriptor, 1, TarvelStreamBuffer::cReportBufferSize);
        EXPECT_EQ(0, tree.root->SaveInStreamBuffer(writer, cExampleMask, U("r.xsl")));
    }
    // The descriptor stays open for the caller.
    unsigned int written = 0;
    // The length is passed explicitly: the closing comment is 12 characters plus its line end, 13
    // in all.
    EXPECT_GE(QelFWrite(descriptor, "<!-- end -->\n", 13, written), 0);
    QelFClose(descriptor);
    const std::string text = TarvelTest::ReadFile(file);
    EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- "));
    EXPECT_NE(std::string::npos, text.find("href=\"r.xsl\"?>\n<Node Id=\"1\" Name=\"Root\">\n"));
    // The closing tag with its line end takes 8 bytes and the caller's comment 13, so a match at
    // size minus 21 shows that nothing stands between them or after them.
    EXPECT_EQ(text.size() - 21, text.find("</Node>\n<!-- end -->\n"));
}

TEST(ReportFiles, AppendingToAnOpenFileTwice)
{
    ScratchDirectory directory;
    ExampleTree tree;
    for (int format : {1, 2})
    {
        const std::string file = directory.File("append" + std::to_string(format));
        unsigned int descriptor = 0;
        ASSERT_GE(QelFOpen(Path(file), "w+", descriptor), 0);
        // The second call goes on where the first stopped, on the same descriptor, without
        // rewinding or truncating.
        EXPECT_EQ(0, tree.objectSet->AppendReportInFile(descriptor, cExampleMask, format));
        EXPECT_EQ(0, tree.objectSet->AppendReportInFile(descriptor, cExampleMask, format));
        unsigned int written = 0;
        EXPECT_GE(QelFWrite(descriptor, "\n", 1, written), 0);   // still open
        QelFClose(descriptor);

        TarvelTest::MemoryXml xmlOnce;
        TarvelTest::MemoryJson jsonOnce;
        // The cast gives both branches the common base type. Without it the conditional would have
        // two different stream types and would not compile.
        TarvelStreamBuffer& once = format == 2 ? static_cast<TarvelStreamBuffer&>(jsonOnce) : xmlOnce;
        // Writes the same element to memory by another route, which gives the expected text
        // without spelling it out for either format.
        EXPECT_EQ(0, tree.objectSet->PutToStream(once, cExampleMask));
        const std::string element = TarvelTest::HeldText(once);
        // Two copies and the caller's line end must fill the file, so appending adds no
        // declaration, notice or separator.
        EXPECT_EQ(element + element + "\n", TarvelTest::ReadFile(file)) << format;
        // Each appended element is a document of its own.
        if (format == 2)
            EXPECT_JSON_TOOL_ACCEPTS(element);
        else
            EXPECT_TRUE(TarvelTest::ReadXml(element).WellFormed);
    }
}

TEST(ReportFiles, AppendingToACallersWriter)
{
    ScratchDirectory directory;
    ExampleTree tree;
    const std::string file = directory.File("stream.xml");
    unsigned int descriptor = 0;
    ASSERT_GE(QelFOpen(Path(file), "w+", descriptor), 0);
    {
        TarvelXMLStream writer(descriptor, 1, TarvelStreamBuffer::cReportBufferSize);
        // With 0x10000 the summaries are computed: the object holds a
        // notification and is written.
        EXPECT_EQ(0, tree.objectSet->AppendReportInStream(writer, 0x10000));
        // The tree changes between two appends through one writer. The second must show the new
        // state: without its notification the object is left out, while the set itself is still
        // written, though empty.
        tree.notification->Delete();
        EXPECT_EQ(0, tree.objectSet->AppendReportInStream(writer, 0x10000));
    }
    // Closed only after the writer's block has ended, because the writer needs the descriptor
    // until then, and before the file is read back.
    QelFClose(descriptor);
    EXPECT_EQ("<Set Id=\"3\" Name=\"ObjectSet\">\n"
              "<Object Id=\"6\" Name=\"Part\" prop=\"Publish \" type=\"Reference\">\n"
              "<Notification Id=\"8\" Name=\"W001\" Sev=\"Warning\" msg=\"Weight rounded\"/>\n"
              "</Object>\n"
              "</Set>\n"
              "<Set Id=\"3\" Name=\"ObjectSet\">\n"
              "</Set>\n",
              TarvelTest::ReadFile(file));

    // A writer that refuses its text: the sum comes back, nothing committed.
    TarvelXMLStream refusing(Path(directory.File("refused.xml")), 1, 0);
    // The same writer is used for both calls: the bare element and the whole document must each
    // report the failure to the caller.
    EXPECT_NE(0, tree.objectSet->AppendReportInStream(refusing, 0));
    EXPECT_NE(0, tree.root->SaveInStreamBuffer(refusing, 0, U()));
    // Checked while the refusing writer is still alive, so the file must be absent already at this
    // point.
    EXPECT_FALSE(TarvelTest::FileExists(directory.File("refused.xml")));
}

// A save whose writes fail half way (a file-size limit in a child process)
// reports it and leaves the earlier report in place.
TEST(ReportFiles, AFailedSaveKeepsTheEarlierReport)
{
    ScratchDirectory directory;
    const std::string file = directory.File("big.xml");
    TarvelTest::WriteFile(file, "earlier report\n");
    // The file-size limit holds for a whole process, so it is set in a child and the parent can
    // still write and read normally.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // By default SIGXFSZ would kill the child at the limit. Ignored, it turns the oversized
        // write into an ordinary error that the save has to notice.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        TarvelNode* root = new TarvelNode(2, nullptr);
        // The parent node takes charge of the new nodes, so their pointers are not kept. With
        // 20000 of them, five bytes each are enough to reach the 100000-byte limit.
        for (int i = 0; i < 20000; ++i)
            new TarvelNode(2, root);
        const int result = root->SaveStreamAsFile(Path(file), 0, U(), 1);
        root->Delete();
        // The code is reversed: a failed save gives 0, the result wanted here. _exit skips
        // destructors and exit handlers, so the child does not run the cleanup of objects it
        // shares with the parent by copy.
        _exit(result != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // False when a signal ended the child, for example if the limit killed it; the exit status has
    // a meaning only after this check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the failed save was reported as success";
    EXPECT_EQ("earlier report\n", TarvelTest::ReadFile(file));
    // The half-written text must be gone too: the earlier report is the one entry left.
    EXPECT_EQ(1u, directory.Entries().size());
}

TEST(ReportFiles, TheDefaultStyleSheet)
{
    TempDir directory;
    ASSERT_TRUE(directory.Valid());
    const std::string empty = directory.Path() + "/a";
    const std::string sheets = directory.Path() + "/b";
    // Directories are made from the outside in, since mkdir does not create missing parents. The
    // first one stays empty; the second gets the sheet under resources/xsl.
    mkdir(empty.c_str(), 0700);
    mkdir(sheets.c_str(), 0700);
    mkdir((sheets + "/resources").c_str(), 0700);
    mkdir((sheets + "/resources/xsl").c_str(), 0700);
    TarvelTest::WriteFile(sheets + "/resources/xsl/TarvelReport.xsl", "<x/>");

    // Without a directory of the variable that holds the sheet, this test
    // program, built in the build tree, finds the source tree's sheet.
    const std::string sourceSheet = std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl";
    // The old text shows that the lookup replaces the string instead of appending to it or leaving
    // it alone.
    U path("left over");
    {
        Environment unset("QelInstallPath", nullptr);
        EXPECT_EQ(0, TarvelBasicNode::GetDefaultReportStyleSheet(path));
        EXPECT_EQ(sourceSheet, path.UTF8());
    }
    {
        // The variable holds a colon-separated list. The directory without a sheet comes first, so
        // the search has to go on to the next entry rather than stop there.
        const std::string list = empty + ":" + sheets;
        Environment set("QelInstallPath", list.c_str());
        EXPECT_EQ(0, TarvelBasicNode::GetDefaultReportStyleSheet(path));
        EXPECT_EQ(sheets + "/resources/xsl/TarvelReport.xsl", path.UTF8());
    }
    {
        Environment set("QelInstallPath", empty.c_str());
        // Reset because path still holds the previous block's answer. A list whose directories
        // lack the sheet must lead to the same fallback as an unset variable.
        path = U("left over");
        EXPECT_EQ(0, TarvelBasicNode::GetDefaultReportStyleSheet(path));
        EXPECT_EQ(sourceSheet, path.UTF8());
    }
    {
        // The sheet shipped in the source tree is found as it is installed.
        Environment set("QelInstallPath", TARVEL_SOURCE_DIR);
        EXPECT_EQ(0, TarvelBasicNode::GetDefaultReportStyleSheet(path));
        EXPECT_EQ(std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl", path.UTF8());
    }
}

TEST(ReportFiles, JsonExtension)
{
    // Both constants include the dot, so a caller can add them directly to a bare file name.
    EXPECT_EQ(".json", TarvelBasicNode::cJsonExtension.UTF8());
    EXPECT_EQ(".xml", TarvelBasicNode::cXmlExtension.UTF8());
}

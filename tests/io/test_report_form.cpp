// The form a report file is read in, as a client asks for it before loading:
// the same answer the loader acts on, for every kind of first bytes.

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>

#include "../foundation/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(ReportForm, FirstSignificantByteChoosesTheFormAsTheLoaderDoes)
{
    TempDir folder;
    ASSERT_TRUE(folder.Valid());
    struct Row
    {
        const char* what;
        std::string bytes;
        int form;
        int loads; // LoadFromFile's answer
    } rows[] = {
        {"XML", "<Node Name=\"R\"/>", TarvelBasicNode::XmlFormat, 0},
        {"XML after blanks and a byte order mark", "\xEF\xBB\xBF \n\t<Node Name=\"R\"/>", TarvelBasicNode::XmlFormat, 0},
        {"JSON after blanks", "\r\n {\"class\":\"Node\",\"Name\":\"R\"}", TarvelBasicNode::JsonFormat, 0},
        // A byte order mark counts only at the very start: its bytes later on
        // are content, not white space.
        {"mark bytes after a blank", " \xEF\xBB\xBF<Node/>", 0, 1},
        {"a lone mark byte", "\xBB{\"class\":\"Node\"}", 0, 1},
        {"a JSON array", "[{\"class\":\"Node\"}]", 0, 1},
        {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0, 1},
        {"empty", "", 0, 1},
        {"blanks only", " \n\t\r ", 0, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string path = folder.Path() + "/report";
        Write(path, row.bytes);
        EXPECT_EQ(row.form, TarvelBasicNode::GetReportFormOfFile(path.c_str()));
        TarvelNode* root = new TarvelNode(TarvelBasicNode::SetCode);
        EXPECT_EQ(row.loads, root->LoadFromFile(path.c_str(), 1));
        root->Delete();
    }
}

TEST(ReportForm, AFileThatCannotBeReadAnswersNegative)
{
    TempDir folder;
    ASSERT_TRUE(folder.Valid());
    EXPECT_LT(TarvelBasicNode::GetReportFormOfFile((folder.Path() + "/missing.xml").c_str()), 0);
    EXPECT_LT(TarvelBasicNode::GetReportFormOfFile(folder.Path().c_str()), 0);
}
} // namespace

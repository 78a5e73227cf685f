// The progress bar of a large read or write goes to standard error only when
// it is a terminal: shown under a pseudo-terminal (made by script(1)), never
// through a pipe, and never with --quiet.

#include "ToolRun.h"

using namespace tooltest;

namespace
{
class ToolProgress : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder = new ToolFolder();
        big = folder->File("big.xml");
        small = folder->File("small.xml");
        // One attribute value of 60 MB makes a file above the 50 MB at which
        // the bar starts, without a model of millions of nodes.
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                                 "<Execution Id=\"2\" Name=\"Run\" version=\"0.1\">\n"
                                 "<Object Id=\"3\" Name=\"Big\" Oid=\"0001\" type=\"Entity\">\n"
                                 "<Attribute Id=\"4\" Name=\"Blob\" type=\"string\" isSet=\"T\" value=\"";
        const std::string tail = "\"/>\n</Object>\n</Execution>\n</Node>\n";
        WriteWhole(big, head + std::string(60u * 1000 * 1000, 'x') + tail);
        WriteWhole(small, head + "small" + tail);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    // Runs the tool with args on a pseudo-terminal; everything it wrote, on
    // either stream, comes back as out.
    static ToolResult UnderTerminal(const std::vector<std::string>& args)
    {
        std::string command = "'" TARVEL_REPORT_TOOL "'";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        return RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"});
    }

    static ToolFolder* folder;
    static std::string big, small;
};
ToolFolder* ToolProgress::folder = nullptr;
std::string ToolProgress::big, ToolProgress::small;

TEST_F(ToolProgress, ALargeReadShowsABarOnATerminalOnly)
{
    ToolResult terminal = UnderTerminal({"validate", big});
    ASSERT_EQ(terminal.status, 0) << terminal.out << terminal.err;
    EXPECT_NE(terminal.out.find("reading " + big + " ["), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("] 60.0 MB of 60.0 MB 100% "), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("MB/s"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("ok: 4 nodes"), std::string::npos) << terminal.out;

    ToolResult quiet = UnderTerminal({"validate", big, "--quiet"});
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("reading"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("ok: 4 nodes"), std::string::npos) << quiet.out;

    ToolResult little = UnderTerminal({"validate", ToolProgress::small});
    EXPECT_EQ(little.status, 0) << little.out;
    EXPECT_EQ(little.out.find("reading"), std::string::npos) << little.out;

    ToolResult pipe = RunTool({"validate", big});
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_TRUE(pipe.err.empty()) << pipe.err;
    EXPECT_EQ(pipe.out, "ok: 4 nodes\n");
}

TEST_F(ToolProgress, ALargeWriteShowsABarOnATerminalOnly)
{
    const std::string out = folder->File("copy.xml");
    ToolResult terminal = UnderTerminal({"convert", big, "-o", out});
    ASSERT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("reading " + big), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("writing " + out + " ["), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("100% "), std::string::npos) << terminal.out;
    EXPECT_GT(std::filesystem::file_size(out), 60u * 1000 * 1000);

    std::filesystem::remove(out);
    ToolResult pipe = RunTool({"convert", big, "-o", out});
    EXPECT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_TRUE(pipe.err.empty() && pipe.out.empty()) << pipe.err << pipe.out;
    EXPECT_GT(std::filesystem::file_size(out), 60u * 1000 * 1000);
}
} // namespace

// html refuses a page that would pass --max-bytes, with one line and before
// it makes the page, and the size it measures is near the page it makes.

#include "ToolRun.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace tooltest;

namespace
{
// Objects of one class, each with an attribute, every third with a warning.
std::string Report(int objects)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                      "<Execution Id=\"2\" Name=\"Run\" version=\"0.1\" status=\"Warning\">\n"
                      "<Set Id=\"3\" Name=\"ObjectSet\">\n";
    // Ids 1 to 5 belong to the fixed nodes, so the generated ones start at 10 and cannot collide
    // with them. An object takes one id, its attribute the next, and a warning the one after that.
    int id = 10;
    for (int i = 0; i < objects; ++i)
    {
        const std::string n = std::to_string(i);
        const std::string object = std::to_string(id++), attribute = std::to_string(id++);
        xml += "<Object Id=\"" + object + "\" Name=\"Part" + n + "\" Oid=\"00C" + n +
               "\" class=\"5\" oper=\"Update\" type=\"Entity\">\n<Attribute Id=\"" + attribute +
               "\" Name=\"Mass\" type=\"float\" isSet=\"T\" value=\"" + n + ".25\"/>\n";
        // True for i = 0 as well: 3000 objects give 1000 warnings, so the ids generated are 10 to
        // 7009.
        if (i % 3 == 0)
            xml += "<Notification Id=\"" + std::to_string(id++) +
                   "\" Name=\"MassEstimated\" Sev=\"Warning\" msg=\"taken from the drawing\"/>\n";
        xml += "</Object>\n";
    }
    xml += "</Set>\n<DataSource Id=\"4\" Name=\"Source\" type=\"Rendal\">\n"
           "<ClassObject Id=\"5\" Name=\"Part\" type=\"Entity\"/>\n</DataSource>\n</Execution>\n</Node>\n";
    return xml;
}

// Counts line ends rather than lines, so a last line without its line end is not counted. A result
// of 1 therefore means a single, properly ended message.
std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}
} // namespace

TEST(ToolBounds, APageOverTheLimitIsRefusedBeforeItIsMade)
{
    // RunProgram passes this process's environment on, so a value set here reaches the tool. One
    // that is already set is kept.
    if (!std::getenv("QelInstallPath"))
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
    ToolFolder folder;
    const std::string report = folder.File("run.xml");
    ASSERT_TRUE(WriteWhole(report, Report(3000)));
    const std::string page = folder.File("run.html");

    // Made whole, the page's size: the limit is measured against it.
    ToolResult whole = RunTool({"html", report, "-o", page, "--max-rows", "0", "--max-bytes", "0"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::size_t size = ReadWhole(page).size();
    // Keeps the 300kB cases meaningful: the whole page is more than three times that limit.
    ASSERT_GT(size, 1000000u);
    ASSERT_TRUE(WriteWhole(page, "an earlier page"));

    struct Case
    {
        std::vector<std::string> args;
        bool made;
        std::string cause;
    };
    // The tool's measure may miss the real size by up to 30 percent either way. A page of 2000000
    // bytes must be refused at 1400000 and made at 2600000.
    const std::string below = std::to_string(size * 7 / 10);
    const std::string above = std::to_string(size * 13 / 10);
    const std::vector<Case> cases = {
        {{"--max-rows", "0", "--max-bytes", below}, false, "the page would take more than "},
        {{"--max-rows", "2000", "--max-bytes", "300kB"}, false, "the page would take about "},
        {{"--max-rows", "0", "--max-bytes", above}, true, ""},
        {{"--max-rows", "100", "--max-bytes", "300kB"}, true, ""},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {"html", report, "-o", page};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Relies on each case giving the row limit at index 1 and the byte limit at index 3.
        SCOPED_TRACE(c.args[1] + " rows, " + c.args[3] + " bytes");
        ToolResult run = RunTool(args);
        if (c.made)
        {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_NE(ReadWhole(page).find("<html"), std::string::npos);
            // Puts the marker back, so that a later refused case can show that the file was left
            // untouched.
            ASSERT_TRUE(WriteWhole(page, "an earlier page"));
        }
        else
        {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err.rfind("tarvel-report: " + report + ": " + c.cause, 0), 0u) << run.err;
            EXPECT_NE(run.err.find("--max-bytes"), std::string::npos) << run.err;
            EXPECT_EQ(LineCount(run.err), 1u) << run.err;
            EXPECT_EQ(ReadWhole(page), "an earlier page");
        }
    }
    ToolResult bad = RunTool({"html", report, "-o", page, "--max-bytes", "lots"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(LineCount(bad.err), 1u) << bad.err;
}

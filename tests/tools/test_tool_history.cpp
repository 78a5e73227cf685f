// tarvel-report history: three nightly runs of one series, given out of
// order, as a page (checked in headless Chromium) and as JSON. Between the
// first and the second night a problem group appears (Timeout), two go
// (Deprecated, and LockedInTarget, which comes back on the third night) and
// one grows (MassEstimated); the part P3 fails on the first and the third
// night, the part P4 on the second only, P5 on the third only.

#include "BrowserRun.h"
#include "ToolRun.h"

#include <rapidjson/document.h>

#include <sstream>

using namespace tooltest;

namespace
{
struct Night
{
    const char* started;
    const char* elapsed;   // "" for none
    // "OID:severity:code" notifications on the parts P1 to P5, in order.
    std::vector<std::string> raised;
};

const Night cNights[] = {
    {"2026.12.21 22:00:00", "61.5", {"P1:Warning:MassEstimated", "P2:Warning:Deprecated", "P3:Error:LockedInTarget"}},
    {"2026.12.22 22:00:00", "58", {"P1:Warning:MassEstimated", "P2:Warning:MassEstimated", "P4:Error:Timeout"}},
    {"2026.12.23 22:00:00", "", {"P1:Warning:MassEstimated", "P2:Warning:MassEstimated", "P3:Error:LockedInTarget",
                                 "P5:Fatal:Crashed"}},
};

std::string NightReport(const Night& night)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                      "<Execution Id=\"2\" Name=\"Nightly\" version=\"0.1\" status=\"Warning\">\n"
                      "<Set Id=\"3\" Name=\"ObjectSet\">\n";
    int id = 100;
    for (int part = 1; part <= 5; ++part)
    {
        const std::string oid = "P" + std::to_string(part);
        xml += "<Object Id=\"" + std::to_string(id++) + "\" Name=\"Part " + oid + "\" Oid=\"" + oid +
               "\" class=\"5\" oper=\"Update\" type=\"Entity\">\n";
        for (const std::string& raised : night.raised)
            if (raised.compare(0, oid.size() + 1, oid + ":") == 0)
            {
                const std::size_t colon = raised.find(':', oid.size() + 1);
                xml += "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"" + raised.substr(colon + 1) +
                       "\" Sev=\"" + raised.substr(oid.size() + 1, colon - oid.size() - 1) + "\" msg=\"on " + oid +
                       "\"/>\n";
            }
        xml += "</Object>\n";
    }
    xml += "</Set>\n<DataSource Id=\"4\" Name=\"DefaultDataSource\" type=\"Rendal\">\n"
           "<ClassObject Id=\"5\" Name=\"Part\" type=\"Entity\"/>\n</DataSource>\n"
           "<Metric Id=\"6\" Name=\"Started\" type=\"date\" isSet=\"T\" value=\"" +
           std::string(night.started) + "\"/>\n";
    if (*night.elapsed)
        xml += "<Metric Id=\"7\" Name=\"ElapsedSeconds\" type=\"float\" isSet=\"T\" value=\"" +
               std::string(night.elapsed) + "\"/>\n";
    xml += "<Notification Id=\"8\" Name=\"Started\" Sev=\"Info\" msg=\"the run started\"/>\n</Execution>\n</Node>\n";
    return xml;
}

class HistoryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!std::getenv("QelInstallPath"))
            setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        for (int i = 0; i < 3; ++i)
        {
            nights.push_back(folder.File("night" + std::to_string(i + 1) + ".xml"));
            ASSERT_TRUE(WriteWhole(nights.back(), NightReport(cNights[i])));
        }
    }

    // The nights out of order: the history orders them by their start.
    std::vector<std::string> Shuffled() const { return {nights[2], nights[0], nights[1]}; }

    ToolFolder folder;
    std::vector<std::string> nights;
};

std::string Changes(const rapidjson::Value& list)
{
    std::string text;
    for (const auto& change : list.GetArray())
        text += std::string(change["severity"].GetString()) + " " + change["code"].GetString() + " " +
                std::to_string(change["before"].GetInt64()) + "->" + std::to_string(change["count"].GetInt64()) + ";";
    return text;
}
} // namespace

TEST_F(HistoryTest, JsonGivesTheRunsTheirChangesAndTheRepeatedFailures)
{
    std::vector<std::string> args = {"history"};
    const std::vector<std::string> reports = Shuffled();
    args.insert(args.end(), reports.begin(), reports.end());
    args.push_back("--json");
    ToolResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    rapidjson::Document json;
    ASSERT_FALSE(json.Parse(run.out.c_str()).HasParseError()) << run.out;
    EXPECT_STREQ(json["series"].GetString(), "Nightly");

    const rapidjson::Value& runs = json["runs"];
    ASSERT_EQ(runs.Size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i]["run"].GetInt(), static_cast<int>(i + 1));
        EXPECT_EQ(runs[i]["file"].GetString(), nights[i]);
        EXPECT_STREQ(runs[i]["started"].GetString(), cNights[i].started);
        EXPECT_STREQ(runs[i]["status"].GetString(), "Warning");
        EXPECT_EQ(runs[i]["objects"].GetInt(), 5);
        long errors = 0, warnings = 0, fatal = 0;
        for (const std::string& raised : cNights[i].raised)
        {
            errors += raised.find(":Error:") != std::string::npos;
            warnings += raised.find(":Warning:") != std::string::npos;
            fatal += raised.find(":Fatal:") != std::string::npos;
        }
        EXPECT_EQ(runs[i]["notifications"]["Error"].GetInt(), errors);
        EXPECT_EQ(runs[i]["notifications"]["Warning"].GetInt(), warnings);
        EXPECT_EQ(runs[i]["notifications"]["Fatal"].GetInt(), fatal);
        EXPECT_EQ(runs[i]["notifications"]["Info"].GetInt(), 1);
        if (*cNights[i].elapsed)
            EXPECT_EQ(runs[i]["elapsedSeconds"].GetDouble(), std::stod(cNights[i].elapsed));
        else
            EXPECT_TRUE(runs[i]["elapsedSeconds"].IsNull());
    }

    const rapidjson::Value& changes = json["changes"];
    ASSERT_EQ(changes.Size(), 2u);
    EXPECT_EQ(changes[0]["run"].GetInt(), 2);
    EXPECT_EQ(changes[0]["against"].GetInt(), 1);
    EXPECT_EQ(Changes(changes[0]["new"]), "Error Timeout 0->1;");
    EXPECT_EQ(Changes(changes[0]["gone"]), "Error LockedInTarget 1->0;Warning Deprecated 1->0;");
    EXPECT_EQ(Changes(changes[0]["grown"]), "Warning MassEstimated 1->2;");
    EXPECT_EQ(Changes(changes[0]["shrunk"]), "");
    EXPECT_EQ(Changes(changes[1]["new"]), "Fatal Crashed 0->1;Error LockedInTarget 0->1;");
    EXPECT_EQ(Changes(changes[1]["gone"]), "Error Timeout 1->0;");
    EXPECT_EQ(Changes(changes[1]["grown"]) + Changes(changes[1]["shrunk"]), "");

    // P3 failed on the first and the last night; P4 not in the last, P5 in
    // the last only.
    const rapidjson::Value& repeated = json["repeatedFailures"];
    ASSERT_EQ(repeated.Size(), 1u) << run.out;
    EXPECT_STREQ(repeated[0]["class"].GetString(), "Part");
    EXPECT_STREQ(repeated[0]["oid"].GetString(), "P3");
    EXPECT_STREQ(repeated[0]["name"].GetString(), "Part P3");
    EXPECT_EQ(repeated[0]["firstRun"].GetInt(), 1);
    EXPECT_EQ(repeated[0]["runs"].GetInt(), 2);

    // Written to a file with -o, the same text.
    const std::string out = folder.File("history.json");
    args.insert(args.end(), {"-o", out});
    ToolResult toFile = RunTool(args);
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadWhole(out), run.out);
}

// Without a start in every report, the runs keep the order given.
TEST_F(HistoryTest, RunsKeepTheOrderGivenWithoutAStartInEveryReport)
{
    std::string text = ReadWhole(nights[1]);
    text.erase(text.find("<Metric Id=\"6\""), text.find("<Metric Id=\"7\"") - text.find("<Metric Id=\"6\""));
    ASSERT_TRUE(WriteWhole(nights[1], text));
    ToolResult run = RunTool({"history", nights[2], nights[0], nights[1], "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document json;
    ASSERT_FALSE(json.Parse(run.out.c_str()).HasParseError()) << run.out;
    ASSERT_EQ(json["runs"].Size(), 3u);
    EXPECT_EQ(json["runs"][0]["file"].GetString(), nights[2]);
    EXPECT_EQ(json["runs"][1]["file"].GetString(), nights[0]);
    EXPECT_TRUE(json["runs"][2]["started"].IsNull());
}

// A report that cannot be read, or is not a run of the series, is named on
// one line and left out; the others make the history, with exit status 1.
TEST_F(HistoryTest, LeavesOutAndNamesTheReportsItCannotUse)
{
    const std::string truncated = folder.File("truncated.xml");
    const std::string text = ReadWhole(nights[1]);
    ASSERT_TRUE(WriteWhole(truncated, text.substr(0, text.size() / 2)));
    const std::string other = folder.File("other.xml");
    std::string weekly = ReadWhole(nights[0]);
    weekly.replace(weekly.find("Name=\"Nightly\""), 14, "Name=\"Weekly\"");
    ASSERT_TRUE(WriteWhole(other, weekly));
    const std::string missing = folder.File("missing.xml");

    ToolResult run = RunTool({"history", nights[0], truncated, missing, other, nights[2], "--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    std::istringstream lines(run.err);
    std::vector<std::string> errors;
    for (std::string line; std::getline(lines, line);)
        errors.push_back(line);
    ASSERT_EQ(errors.size(), 3u) << run.err;
    EXPECT_EQ(errors[0].rfind("tarvel-report: " + truncated + ": ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("tarvel-report: " + missing + ": ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2], "tarvel-report: " + other + ": not a run of the series: it holds no execution Nightly");
    rapidjson::Document json;
    ASSERT_FALSE(json.Parse(run.out.c_str()).HasParseError()) << run.out;
    ASSERT_EQ(json["runs"].Size(), 2u);
    EXPECT_EQ(json["runs"][0]["file"].GetString(), nights[0]);
    EXPECT_EQ(json["runs"][1]["file"].GetString(), nights[2]);

    // Nothing readable: an error, and nothing written.
    const std::string out = folder.File("none.html");
    ToolResult none = RunTool({"history", missing, truncated, "-o", out});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(ReadWhole(out).empty());

    ToolResult help = RunTool({"history", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Example:\n  tarvel-report history "), std::string::npos) << help.out;
}

// The page, as a browser shows it with its script run: the chart, the new
// and gone groups of each run, and the part that failed again; every link
// of the page leads to an element of it.
TEST_F(HistoryTest, PageShowsTheChartTheChangesAndTheRepeatedFailure)
{
    const std::string page = folder.File("history.html");
    std::vector<std::string> args = {"history"};
    const std::vector<std::string> reports = Shuffled();
    args.insert(args.end(), reports.begin(), reports.end());
    args.insert(args.end(), {"-o", page});
    ToolResult run = RunTool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string html = ReadWhole(page);
    ASSERT_NE(html.find("<html"), std::string::npos);
    // Readable without the script: the rows are in the page as it is.
    EXPECT_EQ(Occurrences(html, "<tr id=\"run-[0-9]\" class=\"run\""), 3);

    BrowserPage browser = LoadInBrowser(folder, page);
    ASSERT_TRUE(browser.problem.empty()) << browser.problem;
    const std::string& dom = browser.dom;
    EXPECT_NE(dom.find("<title>Transfer history: Nightly</title>"), std::string::npos);
    // The chart: a line and a point per run for errors and for warnings.
    EXPECT_EQ(Occurrences(dom, "<svg[^>]*class=\"chart history-chart\""), 1);
    EXPECT_EQ(Occurrences(dom, "<polyline class=\"line-(errors|warnings)\""), 2);
    EXPECT_EQ(Occurrences(dom, "<circle class=\"point-errors\""), 3);
    EXPECT_NE(dom.find("<title>Run 3: 2 errors</title>"), std::string::npos);
    // The second night against the first: Timeout new, Deprecated gone,
    // MassEstimated grown from 1 to 2.
    const std::size_t second = dom.find("id=\"change-2\"");
    ASSERT_NE(second, std::string::npos);
    const std::string block = dom.substr(second, dom.find("</table>", second) - second);
    EXPECT_NE(block.find("Run 2 (night2.xml) against run 1 (night1.xml)"), std::string::npos) << block;
    EXPECT_EQ(Occurrences(block, "<tr class=\"change-New sev-Error\">\\s*<td class=\"change-kind\">new</td>"
                                 "[\\s\\S]*?<td class=\"change-code\">Timeout</td>"),
              1)
        << block;
    EXPECT_EQ(Occurrences(block, "<td class=\"change-kind\">gone</td>[\\s\\S]*?<td class=\"change-code\">Deprecated</td>"), 1)
        << block;
    EXPECT_EQ(Occurrences(block, "<td class=\"change-kind\">grown</td>[\\s\\S]*?<td class=\"change-code\">MassEstimated</td>"
                                 "\\s*<td class=\"change-before count\">1</td>\\s*<td class=\"change-now count\">2</td>"),
              1)
        << block;
    // The repeated failure: P3, first failed in run 1.
    EXPECT_EQ(Occurrences(dom, "<tr class=\"failure\">"), 1);
    EXPECT_NE(dom.find("<td class=\"failure-oid oid\">P3</td>"), std::string::npos);
    EXPECT_NE(dom.find("<a href=\"#run-1\">1 (night1.xml)</a>"), std::string::npos);
    EXPECT_EQ(browser.deadLinks, "") << "links without a target";
    EXPECT_GT(browser.links, 3);
}

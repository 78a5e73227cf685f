// tarvel-report html: the page of a report, the same as xsltproc makes with
// the default style sheet, trimmed for large reports without changing what
// the page shows, and working in a real browser without fetching anything.

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using namespace tooltest;

namespace
{
// The sheet of the source tree, laid out as it is installed.
void UseSourceStyleSheet()
{
    if (!std::getenv("QelInstallPath"))
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
}

std::string SheetPath()
{
    return std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl";
}

// The sample client's XML report, written once for the whole program.
struct PageSample : public SampleClientReports
{
    static const PageSample& Get()
    {
        static PageSample sample;
        return sample;
    }

  private:
    PageSample()
    {
        UseSourceStyleSheet();
        Write();
    }
};

// The text of the element with id="id" in html, up to the next tag.
std::string TextOfId(const std::string& html, const std::string& id)
{
    const std::string marker = "id=\"" + id + "\">";
    const std::size_t at = html.find(marker);
    if (at == std::string::npos)
        return "(no element " + id + ")";
    const std::size_t start = at + marker.size();
    return html.substr(start, html.find('<', start) - start);
}

// The page xsltproc makes of report with max-rows rows (negative: the
// sheet's default); empty, with the cause in problem, when it fails.
std::string XsltprocPage(const ToolFolder& folder, const std::string& report, long maxRows, std::string& problem)
{
    const std::string out = folder.File("xsltproc.html");
    std::vector<std::string> args = {"--nonet", "-o", out};
    if (maxRows >= 0)
        args.insert(args.end(), {"--param", "max-rows", std::to_string(maxRows)});
    args.insert(args.end(), {SheetPath(), report});
    ToolResult run = RunProgram("/usr/bin/xsltproc", args);
    if (run.status != 0)
    {
        problem = "xsltproc failed (status " + std::to_string(run.status) + "): " + run.err;
        return std::string();
    }
    return ReadWhole(out);
}

// A report whose tables outgrow a small max-rows in every way the page
// trims: objects of a class with its class object, without class and of a
// class the report does not hold; an object inside an object; notifications
// of every severity and of none, under objects, under their attributes and
// under containers; mappings; texts with markup characters.
std::string TrimmingFixture()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<Node Id=\"1\" Name=\"Root\">\n"
                      "<Execution Id=\"2\" Name=\"Nightly\" version=\"1.2\" status=\"Error\">\n"
                      "<Set Id=\"3\" Name=\"ObjectSet\">\n";
    int id = 100;
    const char* classes[] = {"", " class=\"5\"", " class=\"99\""};
    const char* operations[] = {"Create", "Update", "Publish"};
    for (int i = 0; i < 30; ++i)
    {
        const std::string n = std::to_string(i);
        xml += "<Object Id=\"" + std::to_string(id++) + "\" Name=\"Part" + n + "\" Oid=\"00" + n + "\"" +
               classes[i % 3] + " oper=\"" + operations[i % 3] + "\" type=\"" + (i % 2 ? "Entity" : "Relation") +
               "\">\n";
        xml += "<Attribute Id=\"" + std::to_string(id++) + "\" Name=\"Mass\" type=\"float\" isSet=\"T\" value=\"" +
               n + ".5\"";
        if (i % 4 == 0)
            xml += ">\n<Notification Id=\"" + std::to_string(id++) + "\" Name=\"E" + n +
                   "\" Sev=\"Error\" msg=\"Mass &lt; 0 &amp; wrong\"/>\n</Attribute>\n";
        else
            xml += "/>\n";
        if (i % 5 == 0)
            xml += "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"W" + n +
                   "\" Sev=\"Warning\" msg=\"Rounded\"/>\n";
        if (i == 17)
            xml += "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"F17\" Sev=\"Fatal\" msg=\"Lost\"/>\n";
        if (i == 23)
            xml += "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"U23\" Sev=\"Bogus\" msg=\"Odd\"/>\n";
        if (i == 25)
        {
            xml += "<Object Id=\"" + std::to_string(id++) + "\" Name=\"Inner\" Oid=\"0INNER\" class=\"5\" oper=\"Delete\">\n";
            xml += "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"E-inner\" Sev=\"Error\" msg=\"Inner refused\"/>\n";
            xml += "</Object>\n";
        }
        xml += "</Object>\n";
    }
    for (int i = 0; i < 5; ++i)
        xml += "<Mapping Id=\"" + std::to_string(id++) + "\" Name=\"Map" + std::to_string(i) + "\" Oid=\"M" +
               std::to_string(i) + "\" oper=\"Publish\" type=\"Reference\"/>\n";
    xml += "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"I1\" Sev=\"Info\" msg=\"Set done\"/>\n";
    xml += "</Set>\n"
           "<DataSource Id=\"4\" Name=\"Source\" type=\"Rendal\">\n"
           "<ClassObject Id=\"5\" Name=\"Part\" type=\"Entity\">\n"
           "<ClassAttr Id=\"6\" Name=\"Mass\" type=\"float\" alias=\"Weight\"/>\n"
           "</ClassObject>\n"
           "</DataSource>\n"
           "<OptionSet Id=\"7\" Name=\"General\">\n"
           "<Option Id=\"8\" Name=\"Mode\" isLocked=\"T\" type=\"string\" isSet=\"T\" value=\"full\" default=\"delta\"/>\n"
           "</OptionSet>\n"
           "<Engine Id=\"9\" Name=\"Copy\" status=\"Warning\">\n"
           "<Metric Id=\"10\" Name=\"Threads\" type=\"integer\" isSet=\"T\" value=\"4\"/>\n"
           "<Notification Id=\"11\" Name=\"Slow\" Sev=\"Warning\" msg=\"Slow target\"/>\n"
           "</Engine>\n"
           "<Metric Id=\"12\" Name=\"ElapsedSeconds\" type=\"float\" isSet=\"T\" value=\"1.5\"/>\n"
           "</Execution>\n"
           "</Node>\n";
    return xml;
}
} // namespace

// The tool applies the installed sheet as xsltproc does: the same bytes, for
// the sample report and for a report trimmed to a few rows per table.
TEST(ToolPage, SamePageAsXsltprocWhetherTrimmedOrNot)
{
    const PageSample& sample = PageSample::Get();
    ASSERT_TRUE(sample.problem.empty()) << sample.problem;
    ToolFolder folder;
    const std::string fixture = folder.File("fixture.xml");
    ASSERT_TRUE(WriteWhole(fixture, TrimmingFixture()));
    // A report saved from below an execution: a set alone.
    const std::string setOnly = folder.File("set.xml");
    ASSERT_TRUE(WriteWhole(setOnly, "<Set Id=\"3\" Name=\"ObjectSet\">\n"
                                    "<Object Id=\"4\" Name=\"A\" Deleted=\"T\" Oid=\"0A\" oper=\"Create\"/>\n"
                                    "<Object Id=\"5\" Name=\"B\" Oid=\"0B\" oper=\"Create\">\n"
                                    "<Notification Id=\"6\" Name=\"E1\" Sev=\"Error\" msg=\"Refused\"/>\n"
                                    "</Object>\n</Set>\n"));

    // A report with an internal entity, which the loader (and so every
    // command) expands.
    const std::string entity = folder.File("entity.xml");
    ASSERT_TRUE(WriteWhole(entity, "<!DOCTYPE Node [<!ENTITY part \"Wheel &amp; axle\">]>\n"
                                   "<Node Id=\"1\" Name=\"Root\">\n<Execution Id=\"2\" Name=\"Run\">\n"
                                   "<Set Id=\"3\" Name=\"ObjectSet\">\n"
                                   "<Object Id=\"4\" Name=\"&part;\" Oid=\"0A\" oper=\"Create\"/>\n"
                                   "</Set>\n</Execution>\n</Node>\n"));

    struct Case
    {
        std::string report;
        long maxRows; // negative: the default
    };
    const Case cases[] = {{sample.xml, -1}, {sample.xml, 20}, {fixture, 0},  {fixture, 1},
                          {fixture, 2},     {fixture, 3},     {fixture, 7}, {fixture, -1},
                          {setOnly, -1},    {setOnly, 1},     {entity, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.report + " --max-rows " + std::to_string(c.maxRows));
        const std::string page = folder.File("tool.html");
        std::vector<std::string> args = {"html", c.report, "-o", page};
        if (c.maxRows >= 0)
            args.insert(args.end(), {"--max-rows", std::to_string(c.maxRows)});
        ToolResult run = RunTool(args);
        ASSERT_EQ(0, run.status) << run.err;
        EXPECT_EQ("", run.err);
        std::string problem;
        const std::string expected = XsltprocPage(folder, c.report, c.maxRows, problem);
        ASSERT_TRUE(problem.empty()) << problem;
        const std::string html = ReadWhole(page);
        ASSERT_FALSE(html.empty());
        EXPECT_TRUE(html == expected) << "the pages differ";
        if (c.report == entity)
        {
            EXPECT_NE(std::string::npos, html.find("Wheel &amp; axle"));
        }
        if (c.report == setOnly)
        {
            EXPECT_NE(std::string::npos, html.find("<p class=\"empty\">No execution.</p>"));
            // With one row, the row the error links to.
            EXPECT_EQ(c.maxRows != 1, html.find("A <span class=\"tag tag-flag\">deleted</span>") != std::string::npos);
            EXPECT_NE(std::string::npos, html.find("<tr id=\"n-5\" class=\"object\""));
        }
    }
}

// What the page shows of a trimmed report: the counts of the whole report,
// the most severe notifications first with the object each concerns, and
// how many rows each table leaves out.
TEST(ToolPage, TrimmedPageCountsTheWholeReport)
{
    ToolFolder folder;
    const std::string fixture = folder.File("fixture.xml");
    const std::string text = TrimmingFixture();
    ASSERT_TRUE(WriteWhole(fixture, text));
    const std::string page = folder.File("fixture.html");
    ToolResult run = RunTool({"html", fixture, "-o", page, "--max-rows", "2"});
    ASSERT_EQ(0, run.status) << run.err;
    const std::string html = ReadWhole(page);

    EXPECT_EQ(std::to_string(Occurrences(text, "<Object ")), TextOfId(html, "count-objects"));
    EXPECT_EQ(std::to_string(Occurrences(text, "<Notification ")), TextOfId(html, "count-notifications"));
    EXPECT_EQ(std::to_string(Occurrences(text, "<Attribute ")), TextOfId(html, "count-attributes"));
    EXPECT_EQ("5", TextOfId(html, "count-mappings"));
    // Two rows of each table; the notifications most severe first: the
    // fatal one, then the first error, found under an attribute, with its
    // object's name, OID and a link to the object's row.
    EXPECT_EQ(2, Occurrences(html, "<td class=\"notification-severity\">"));
    const std::size_t fatal = html.find("<td class=\"notification-name\">F17</td>");
    const std::size_t error = html.find("<td class=\"notification-name\">E0</td>");
    ASSERT_NE(std::string::npos, fatal);
    ASSERT_NE(std::string::npos, error);
    EXPECT_LT(fatal, error);
    EXPECT_NE(std::string::npos, html.find("<a href=\"#n-100\">Part0</a><span class=\"muted\"> / Mass</span>"));
    EXPECT_NE(std::string::npos, html.find("<td class=\"notification-oid oid\">000</td>"));
    EXPECT_NE(std::string::npos, html.find("<td class=\"notification-message\">Mass &lt; 0 &amp; wrong</td>"));
    // The objects of class 5, the inner one among them.
    const long inClass5 = Occurrences(text, "class=\"5\" oper");
    EXPECT_NE(std::string::npos, html.find("Showing the first 2 of " + std::to_string(inClass5) +
                                           " objects of this class: <strong>" + std::to_string(inClass5 - 2) +
                                           " more</strong>"));
    EXPECT_NE(std::string::npos, html.find("Showing the first 2 of 5 mappings"));
    EXPECT_NE(std::string::npos, html.find("Class #99"));
    EXPECT_NE(std::string::npos, html.find("Without class"));
    // Per operation and per type, of every object.
    EXPECT_NE(std::string::npos, html.find("<th>Delete</th>\n<td class=\"count\">1</td>"));
    EXPECT_NE(std::string::npos, html.find("<th>Entity</th>\n<td class=\"count\">15</td>"));
}

TEST(ToolPage, WritesNextToTheReportOrToStandardOutput)
{
    const PageSample& sample = PageSample::Get();
    ASSERT_TRUE(sample.problem.empty()) << sample.problem;
    ToolFolder folder;
    const std::string report = folder.File("run.xml");
    ASSERT_TRUE(WriteWhole(report, ReadWhole(sample.xml)));
    ToolResult run = RunTool({"html", report});
    ASSERT_EQ(0, run.status) << run.err;
    const std::string page = ReadWhole(folder.File("run.html"));
    EXPECT_NE(std::string::npos, page.find("<title>Transfer report: NightlyTransfer</title>"));

    ToolResult piped = RunTool({"html", report, "-o", "-"});
    ASSERT_EQ(0, piped.status) << piped.err;
    EXPECT_TRUE(piped.out == page);
}

// A JSON report is loaded by the library and made into the same page.
TEST(ToolPage, JsonReportGivesThePageOfTheXmlReport)
{
    const PageSample& sample = PageSample::Get();
    ASSERT_TRUE(sample.problem.empty()) << sample.problem;
    ToolFolder folder;
    ToolResult load = RunTool({"validate", sample.json});
    if (load.status != 0)
        GTEST_SKIP() << "the library does not load JSON reports yet: " << load.err;
    ToolResult fromJson = RunTool({"html", sample.json, "-o", folder.File("json.html")});
    ASSERT_EQ(0, fromJson.status) << fromJson.err;
    ToolResult fromXml = RunTool({"html", sample.xml, "-o", folder.File("xml.html")});
    ASSERT_EQ(0, fromXml.status) << fromXml.err;
    EXPECT_TRUE(ReadWhole(folder.File("json.html")) == ReadWhole(folder.File("xml.html")));
}

TEST(ToolPage, ErrorsNameTheFileAndTheCause)
{
    ToolFolder folder;
    struct Case
    {
        std::string name, content, cause;
        std::vector<std::string> extra;
    };
    const std::vector<Case> cases = {
        {"missing.xml", "", "No such file or directory", {}},
        {"empty.xml", "\x01", "byte 0: an empty file is not a report", {}},
        {"truncated.xml", "<Node Id=\"1\">\n<Set Id=\"2\">\n</Node>\n", "line 3, column 3: mismatched tag", {}},
        {"page.xml", "<html><body/></html>", "not a report (no report elements)", {}},
        {"rows.xml", "<Node Id=\"1\" Name=\"R\"/>", "--max-rows: must be 0 (all rows) or more", {"--max-rows", "-1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        if (c.content == "\x01")
        {
            ASSERT_TRUE(WriteWhole(path, ""));
        }
        else if (!c.content.empty())
        {
            ASSERT_TRUE(WriteWhole(path, c.content));
        }
        std::vector<std::string> args = {"html", path, "-o", folder.File("out.html")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ToolResult run = RunTool(args);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ(0u, run.err.find("tarvel-report: " + path + ": " + c.cause)) << run.err;
        EXPECT_EQ(1, Occurrences(run.err, "\n")) << run.err;
        EXPECT_TRUE(ReadWhole(folder.File("out.html")).empty());
    }
    // A page never replaces its report.
    const std::string report = folder.File("report.html");
    ASSERT_TRUE(WriteWhole(report, "<Node Id=\"1\" Name=\"R\"/>"));
    for (const std::string& out : {std::string(), report, folder.Path() + "/./report.html"})
    {
        std::vector<std::string> args = {"html", report};
        if (!out.empty())
            args.insert(args.end(), {"-o", out});
        ToolResult same = RunTool(args);
        EXPECT_EQ(2, same.status) << out;
        EXPECT_EQ("<Node Id=\"1\" Name=\"R\"/>", ReadWhole(report)) << out;
    }
}

// What libxml2 and libxslt report about a style sheet that is not sound ends
// in the tool's one error line, not on lines of their own.
TEST(ToolPage, AStyleSheetThatCannotBeReadGivesOneLine)
{
    ToolFolder folder;
    const std::string report = folder.File("r.xml");
    ASSERT_TRUE(WriteWhole(report, "<Node Id=\"1\" Name=\"R\"/>"));
    std::filesystem::create_directories(folder.File("install/resources/xsl"));
    ASSERT_TRUE(WriteWhole(folder.File("install/resources/xsl/TarvelReport.xsl"),
                           "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                           "<xsl:template match=\"/\"><xsl:value-of select=\"((\"/></xsl:template>\n"
                           "</xsl:stylesheet>\n"));
    ToolResult run =
        RunProgram("/usr/bin/env", {"QelInstallPath=" + folder.File("install"), TARVEL_REPORT_TOOL, "html", report,
                                    "-o", folder.File("r.html")});
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(1, Occurrences(run.err, "\n")) << run.err;
    EXPECT_EQ(0u, run.err.find("tarvel-report: " + folder.File("r.html") + ": the style sheet ")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("r.html")));
}

// Without QelInstallPath, or with one that leads to no sheet, the tool still
// finds the default style sheet through the library's own lookup.
TEST(ToolPage, FindsTheStyleSheetWithoutConfiguration)
{
    ToolFolder folder;
    const std::string report = folder.File("r.xml");
    ASSERT_TRUE(WriteWhole(report, "<Node Id=\"1\" Name=\"R\"/>"));
    const char* given = std::getenv("QelInstallPath");
    const std::string previous = given ? given : "";
    for (const bool emptyFolder : {false, true})
    {
        if (emptyFolder)
            setenv("QelInstallPath", folder.Path().c_str(), 1);
        else
            unsetenv("QelInstallPath");
        ToolResult run = RunTool({"html", report, "-o", folder.File("r.html")});
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_NE(std::string::npos, ReadWhole(folder.File("r.html")).find("<html")) << emptyFolder;
    }
    if (given)
        setenv("QelInstallPath", previous.c_str(), 1);
    else
        unsetenv("QelInstallPath");
}

// Reading a report of more than 50 MB shows a bar on a terminal only.
TEST(ToolPage, ProgressOfALargeReportGoesToATerminalOnly)
{
    ToolFolder folder;
    const std::string big = folder.File("big.xml");
    // 400,000 objects of 150 bytes: 60 MB, of which the page keeps 10 rows.
    std::string text = "<Node Id=\"1\" Name=\"Root\">\n";
    text.reserve(61u * 1000 * 1000);
    const std::string line = "<Object Id=\"2\" Name=\"Part\" Oid=\"0001\" oper=\"Create\">"
                             "<Attribute Id=\"3\" Name=\"Mass\" type=\"float\" isSet=\"T\" value=\"0.25\"/>"
                             "</Object>\n";
    long objects = 0;
    for (; text.size() < 60u * 1000 * 1000; ++objects)
        text += line;
    text += "</Node>\n";
    ASSERT_TRUE(WriteWhole(big, text));
    const std::string size = std::to_string(text.size() / 100000 / 10) + "." + std::to_string(text.size() / 100000 % 10);
    const std::string page = folder.File("big.html");
    const std::string command = "'" TARVEL_REPORT_TOOL "' html '" + big + "' -o '" + page + "' --max-rows 10";
    ToolResult terminal = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"});
    ASSERT_EQ(0, terminal.status) << terminal.out << terminal.err;
    EXPECT_NE(std::string::npos, terminal.out.find("reading " + big + " [")) << terminal.out;
    EXPECT_NE(std::string::npos, terminal.out.find("] " + size + " MB of " + size + " MB 100% ")) << terminal.out;

    ToolResult quiet = RunProgram("/usr/bin/script", {"-qec", command + " --quiet", "/dev/null"});
    ASSERT_EQ(0, quiet.status) << quiet.out;
    EXPECT_EQ(std::string::npos, quiet.out.find("reading ")) << quiet.out;

    ToolResult piped = RunTool({"html", big, "-o", page, "--max-rows", "10"});
    ASSERT_EQ(0, piped.status) << piped.err;
    EXPECT_EQ("", piped.err);
    char count[32];
    std::snprintf(count, sizeof count, "%ld,%03ld", objects / 1000, objects % 1000);
    EXPECT_EQ(count, TextOfId(ReadWhole(page), "count-objects"));
}

// ==== In a browser =======================================================

namespace
{
const char* const cChromium = "/usr/bin/chromium";

// Runs headless Chromium on the page at path with the network off (every
// request goes to a closed local port) and its log on standard error, in a
// profile of its own; extra chooses what it does (--dump-dom, --screenshot).
ToolResult RunChromium(const ToolFolder& folder, const std::string& path, const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {"90",
                                     cChromium,
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-extensions",
                                     "--disable-background-networking",
                                     "--disable-sync",
                                     "--disable-component-update",
                                     "--proxy-server=127.0.0.1:9",
                                     "--user-data-dir=" + folder.File("profile"),
                                     "--enable-logging=stderr",
                                     "--v=1"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("file://" + path);
    return RunProgram("/usr/bin/timeout", args);
}

// The URLs the browser's log says it loaded: files (each file: URL that a
// loader started) and network requests, leaving out the requests of the
// browser's own services (updates, clock, accounts, all on Google's hosts);
// that the page names no such host is checked in its text.
std::vector<std::string> RequestedUrls(const std::string& log)
{
    std::vector<std::string> urls;
    const std::regex line("(?:FileURLLoader::Start|NotifyBeforeURLRequest): (\\S+)");
    const std::regex service("^https?://([a-z0-9-]+\\.)*(google\\.com|googleapis\\.com|gvt1\\.com|gstatic\\.com)/");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    {
        const std::string url = (*it)[1];
        if (!std::regex_search(url, service))
            urls.push_back(url);
    }
    return urls;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += item + "\n";
    return text;
}

// The page of the sample report, made by the tool into folder.
std::string SamplePage(const ToolFolder& folder, std::string& problem)
{
    const PageSample& sample = PageSample::Get();
    if (!sample.problem.empty())
    {
        problem = sample.problem;
        return std::string();
    }
    const std::string page = folder.File("transfer_report.html");
    ToolResult run = RunTool({"html", sample.xml, "-o", page});
    if (run.status != 0)
        problem = "tarvel-report html failed: " + run.err;
    return page;
}

std::string ChromiumProblem(const ToolResult& run)
{
    return "Chromium (" + std::string(cChromium) + ") did not run: status " + std::to_string(run.status) +
           "\n" + run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
}
} // namespace

// After its script has run, the page shows the summary counts, the first
// error with its object's OID, and pages of 100 rows with their controls.
TEST(ToolPageBrowser, ScriptPagesAndFiltersTheSampleReport)
{
    ToolFolder folder;
    std::string problem;
    const std::string page = SamplePage(folder, problem);
    ASSERT_TRUE(problem.empty()) << problem;
    const std::string report = ReadWhole(PageSample::Get().xml);
    // Without the script every row is there and none is hidden.
    const std::string html = ReadWhole(page);
    EXPECT_EQ(Occurrences(report, "<Object ") + Occurrences(report, "<Mapping "),
              Occurrences(html, "<tr id=\"n-[0-9]+\" class=\"object\""));
    EXPECT_EQ(0, Occurrences(html, " hidden"));

    ToolResult run = RunChromium(folder, page, {"--dump-dom"});
    ASSERT_EQ(0, run.status) << ChromiumProblem(run);
    const std::string& dom = run.out;
    ASSERT_NE(std::string::npos, dom.find("</html>")) << ChromiumProblem(run);

    EXPECT_EQ(std::to_string(Occurrences(report, "<Object ")), TextOfId(dom, "count-objects"));
    EXPECT_EQ(std::to_string(Occurrences(report, "<Notification ")), TextOfId(dom, "count-notifications"));
    EXPECT_EQ(std::to_string(Occurrences(report, "<Mapping ")), TextOfId(dom, "count-mappings"));
    // The first notification row is the one error, with the OID of the part
    // it concerns (the error lies under that object in the report).
    std::smatch error;
    ASSERT_TRUE(std::regex_search(report, error,
                                  std::regex("<Object Id=\"([0-9]+)\" Name=\"([^\"]*)\" Oid=\"([0-9A-F]+)\"[^>]*>"
                                             "(?:\\n<Attribute [^>]*/>)*\\n<Notification [^>]*Sev=\"Error\"")));
    const std::size_t firstRow = dom.find("<td class=\"notification-severity\">");
    ASSERT_NE(std::string::npos, firstRow);
    const std::string row = dom.substr(firstRow, dom.find("</tr>", firstRow) - firstRow);
    EXPECT_NE(std::string::npos, row.find("Error")) << row;
    EXPECT_NE(std::string::npos, row.find("href=\"#n-" + error[1].str() + "\">" + error[2].str() + "</a>")) << row;
    EXPECT_NE(std::string::npos, row.find(">" + error[3].str() + "</td>")) << row;
    // The class of 240 parts is paged: 100 rows shown, 140 hidden.
    EXPECT_NE(std::string::npos, dom.find("Page 1 of 3 \xC2\xB7 rows 1\xE2\x80\x93" "100 of 240"));
    EXPECT_EQ(Occurrences(dom, "<table class=\"paged"), Occurrences(dom, "data-paged=\"true\""));
    EXPECT_GE(Occurrences(dom, "<tr id=\"n-[0-9]+\" class=\"object\" data-kind=\"[A-Za-z]*\" hidden"), 140);
    EXPECT_NE(std::string::npos, dom.find("<option value=\"Update\">Update</option>"));
    EXPECT_NE(std::string::npos, dom.find("placeholder=\"Filter rows\""));

    // A link to a row on another page turns to that page: the 150th part.
    std::smatch part;
    std::string rest = report;
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_TRUE(std::regex_search(rest, part, std::regex("<Object Id=\"([0-9]+)\" Name=\"Part\"")));
        if (i < 149)
            rest = part.suffix();
    }
    const std::string id = part[1];
    ToolResult linked = RunChromium(folder, page + "#n-" + id, {"--dump-dom"});
    ASSERT_EQ(0, linked.status) << ChromiumProblem(linked);
    EXPECT_NE(std::string::npos, linked.out.find("Page 2 of 3 \xC2\xB7 rows 101\xE2\x80\x93" "200 of 240"));
    EXPECT_EQ(1, Occurrences(linked.out, "<tr id=\"n-" + id + "\" class=\"object target\" data-kind=\"[A-Za-z]*\">"))
        << "the row is shown and marked";
}

// The page draws from itself alone: Chromium, with the network off, loads
// no file but the page and sends no request. A page that refers to another
// file shows that the log does catch such a request.
TEST(ToolPageBrowser, RendersWithoutRequestingAnythingElse)
{
    ToolFolder folder;
    std::string problem;
    const std::string page = SamplePage(folder, problem);
    ASSERT_TRUE(problem.empty()) << problem;

    // The page's text names nothing to fetch: no address but the SVG
    // namespace, no source, link, style import or url().
    const std::string html = ReadWhole(page);
    EXPECT_EQ(Occurrences(html, "https?://"), Occurrences(html, "xmlns=\"http://www\\.w3\\.org/2000/svg\""));
    for (const char* pattern : {"\\bsrc=", "<link", "@import", "url\\(", "<iframe", "<object", "<embed"})
        EXPECT_EQ(0, Occurrences(html, pattern)) << pattern;

    const std::string shot = folder.File("page.png");
    ToolResult run = RunChromium(folder, page, {"--window-size=1280,1600", "--screenshot=" + shot});
    ASSERT_EQ(0, run.status) << ChromiumProblem(run);
    const std::string png = ReadWhole(shot);
    ASSERT_GT(png.size(), 20000u) << ChromiumProblem(run);
    EXPECT_EQ(0u, png.find("\x89PNG"));
    const std::vector<std::string> urls = RequestedUrls(run.err);
    EXPECT_EQ(std::vector<std::string>{"file://" + page}, urls) << Joined(urls);

    // The control: a page with a style sheet, an image and a remote image.
    const std::string control = folder.File("control.html");
    ASSERT_TRUE(WriteWhole(control, "<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"missing.css\"></head>"
                                    "<body><img src=\"other.png\"><img src=\"http://192.0.2.1/a.png\"></body></html>"));
    ToolResult controlRun = RunChromium(folder, control, {"--screenshot=" + folder.File("control.png")});
    ASSERT_EQ(0, controlRun.status) << ChromiumProblem(controlRun);
    const std::string seen = Joined(RequestedUrls(controlRun.err));
    EXPECT_NE(std::string::npos, seen.find("file://" + folder.File("missing.css"))) << seen;
    EXPECT_NE(std::string::npos, seen.find("file://" + folder.File("other.png"))) << seen;
    EXPECT_NE(std::string::npos, seen.find("http://192.0.2.1/a.png")) << seen;
}

// Links that always lead somewhere: on every page built here (the sample
// client's report, and a large report whole and trimmed to a few rows per
// table), headless Chromium finds the target of every in-page link, and a
// link to an object row followed brings that row on screen. Links between
// objects read as the object's name and OID.

#include "BrowserRun.h"
#include "ToolRun.h"

#include <string>
#include <vector>

using namespace tooltest;

namespace
{
void UseSourceStyleSheet()
{
    if (!std::getenv("QelInstallPath"))
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
}

struct LinksSample : public SampleClientReports
{
    static const LinksSample& Get()
    {
        static LinksSample sample;
        return sample;
    }

  private:
    LinksSample()
    {
        UseSourceStyleSheet();
        Write();
    }
};

// A report of some thousands of rows whose links go everywhere: objects of
// two classes of the report, of a class it does not hold and without class,
// relations whose from and to lead to objects before and after them (and to
// an Id that names no object), objects nested in objects, mappings; errors
// and warnings spread through all of them (under objects, under their
// attributes, under mappings, the run and its engine), fatal ones late in
// the report, and notifications of a severity the page does not know.
std::string LargeFixture()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                      "<Execution Id=\"2\" Name=\"Big\" version=\"0.1\" status=\"Error\">\n"
                      "<Set Id=\"3\" Name=\"ObjectSet\">\n";
    const int first = 1000;
    const int parts = 2400;
    int id = first;
    int notification = 100000;
    auto notify = [&](const char* severity, const std::string& code, const std::string& message) {
        return "<Notification Id=\"" + std::to_string(notification++) + "\" Name=\"" + code + "\" Sev=\"" +
               severity + "\" msg=\"" + message + "\"/>\n";
    };
    for (int i = 0; i < parts; ++i)
    {
        const int objectId = id++;
        const std::string n = std::to_string(i);
        const char* classes[] = {" class=\"5\"", " class=\"6\"", " class=\"7\"", ""};
        const char* cls = classes[i % 10 < 6 ? 0 : i % 10 < 8 ? 1 : i % 10 < 9 ? 2 : 3];
        std::string links;
        if (i % 10 == 7)
        {
            // Relations: one link back, one forward, one to nothing.
            links += " from=\"" + std::to_string(first + (i * 7) % (i + 1)) + "\"";
            links += " to=\"" + std::to_string(i % 100 == 17 ? 99999 : first + (i * 13 + 500) % parts) + "\"";
        }
        xml += "<Object Id=\"" + std::to_string(objectId) + "\" Name=\"Item" + n + "\" Oid=\"00B" + n + "\"" + cls +
               " oper=\"" + (i % 3 ? "Update" : "Create") + "\" type=\"Entity\"" + links + ">\n";
        xml += "<Attribute Id=\"" + std::to_string(200000 + i) + "\" Name=\"Mass\" type=\"float\" isSet=\"T\" value=\"" +
               n + ".5\"";
        if (i % 97 == 50)
            xml += ">\n" + notify("Fatal", "Broken", "attribute broken") + "</Attribute>\n";
        else
            xml += "/>\n";
        if (i % 7 == 3)
            xml += notify("Error", "E" + std::to_string(i % 4), "refused by the target");
        if (i % 3 == 1)
            xml += notify("Warning", i % 2 ? "MassEstimated" : "Rounded", "taken from the drawing");
        if (i % 211 == 5)
            xml += notify("Bogus", "Odd", "a severity the page does not know");
        if (i % 301 == 100)
        {
            xml += "<Object Id=\"" + std::to_string(300000 + i) + "\" Name=\"Inner" + n + "\" Oid=\"0IN" + n +
                   "\" class=\"5\" oper=\"Delete\">\n" + notify("Error", "InnerRefused", "inner part refused") +
                   "</Object>\n";
        }
        xml += "</Object>\n";
    }
    for (int i = 0; i < 300; ++i)
    {
        xml += "<Mapping Id=\"" + std::to_string(400000 + i) + "\" Name=\"Map" + std::to_string(i) + "\" Oid=\"M" +
               std::to_string(i) + "\" class=\"5\" oper=\"Publish\"";
        xml += i % 10 == 9 ? ">\n" + notify("Warning", "MapOld", "an old mapping") + "</Mapping>\n" : "/>\n";
    }
    xml += "</Set>\n<DataSource Id=\"4\" Name=\"Source\" type=\"Rendal\">\n"
           "<ClassObject Id=\"5\" Name=\"Part\" type=\"Entity\"/>\n"
           "<ClassObject Id=\"6\" Name=\"Assembly\" type=\"Entity\"/>\n</DataSource>\n"
           "<Engine Id=\"8\" Name=\"Copier\" status=\"Warning\">\n" +
           notify("Warning", "Slow", "the target answered slowly") + "</Engine>\n" +
           notify("Info", "Started", "the run started") + notify("Error", "Stopped", "the run stopped") +
           "</Execution>\n</Node>\n";
    return xml;
}

// Makes the page of report with args into folder; "" with the cause in
// problem when the tool fails.
std::string Page(const ToolFolder& folder, const std::string& report, const std::string& name,
                 const std::vector<std::string>& args, std::string& problem)
{
    const std::string page = folder.File(name);
    std::vector<std::string> all = {"html", report, "-o", page};
    all.insert(all.end(), args.begin(), args.end());
    ToolResult run = RunTool(all);
    if (run.status != 0)
        problem = "tarvel-report html failed: " + run.err;
    return page;
}
} // namespace

TEST(ToolLinks, EveryInPageLinkOfEveryPageHasItsTarget)
{
    const LinksSample& sample = LinksSample::Get();
    ASSERT_TRUE(sample.problem.empty()) << sample.problem;
    ToolFolder folder;
    const std::string large = folder.File("large.xml");
    ASSERT_TRUE(WriteWhole(large, LargeFixture()));
    struct Case
    {
        std::string report;
        std::vector<std::string> args;
        bool trimmed;
    };
    const std::vector<Case> cases = {
        {sample.xml, {}, false},
        {sample.xml, {"--max-rows", "5"}, true},
        {large, {}, false},
        {large, {"--max-rows", "0"}, false},
        {large, {"--max-rows", "40"}, true},
        {large, {"--max-rows", "1"}, true},
    };
    int built = 0;
    for (const Case& c : cases)
    {
        std::string args;
        for (const std::string& arg : c.args)
            args += " " + arg;
        SCOPED_TRACE(c.report + args);
        std::string problem;
        const std::string page = Page(folder, c.report, "page" + std::to_string(++built) + ".html", c.args, problem);
        ASSERT_TRUE(problem.empty()) << problem;
        const std::string html = ReadWhole(page);
        // Links between objects name the object, never its instance id alone
        // unless no object of the report has it.
        EXPECT_EQ(Occurrences(html, "(from|to) <a href=\"#n-[0-9]+\">#"), 0);
        EXPECT_EQ(Occurrences(html, ">#[0-9]+<span class=\"muted\"> \\(no object of the report\\)"),
                  c.report == large ? Occurrences(html, "to <span class=\"outside\">#99999<") : 0);
        if (c.trimmed)
        {
            EXPECT_NE(html.find("Those that the notifications listed above concern come first"),
                      std::string::npos);
        }
        if (c.report == large && c.trimmed)
        {
            EXPECT_GT(Occurrences(html, "<span class=\"muted\"> \\(not on this page\\)</span>"), 0);
            // The same page as xsltproc makes of the whole report.
            std::vector<std::string> xsltproc = {"--nonet", "-o", folder.File("xsltproc.html")};
            if (!c.args.empty())
                xsltproc.insert(xsltproc.end(), {"--param", "max-rows", c.args[1]});
            xsltproc.insert(xsltproc.end(), {std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl", large});
            ToolResult made = RunProgram("/usr/bin/xsltproc", xsltproc);
            ASSERT_EQ(made.status, 0) << made.err;
            EXPECT_TRUE(ReadWhole(folder.File("xsltproc.html")) == html) << "the pages differ";
        }

        BrowserPage browser = LoadInBrowser(folder, page);
        ASSERT_TRUE(browser.problem.empty()) << browser.problem;
        EXPECT_GT(browser.links, 10);
        EXPECT_EQ(browser.deadLinks, "") << browser.links << " links, these lead nowhere";
    }
}

// The worst problem of a trimmed page links to the object it concerns:
// followed, the link shows that row, on the page of its table that holds
// it, marked.
TEST(ToolLinks, AFollowedLinkShowsItsRow)
{
    UseSourceStyleSheet();
    ToolFolder folder;
    const std::string large = folder.File("large.xml");
    ASSERT_TRUE(WriteWhole(large, LargeFixture()));
    std::string problem;
    const std::string page = Page(folder, large, "page.html", {"--max-rows", "150"}, problem);
    ASSERT_TRUE(problem.empty()) << problem;
    const std::string html = ReadWhole(page);
    // The first worst problem: the fatal group, its first object.
    const std::string worst = "<li class=\"problem sev-Fatal\">";
    const std::size_t at = html.find(worst);
    ASSERT_NE(at, std::string::npos);
    const std::size_t link = html.find("\xC2\xB7 <a href=\"#n-", at);
    ASSERT_NE(link, std::string::npos);
    const std::size_t start = html.find("#n-", link) + 1;
    const std::string id = html.substr(start, html.find('"', start) - start);
    EXPECT_EQ(id, "n-1050");
    BrowserPage followed = LoadInBrowser(folder, page, "#" + id);
    ASSERT_TRUE(followed.problem.empty()) << followed.problem;
    EXPECT_EQ(Occurrences(followed.dom, "<tr id=\"" + id + "\" class=\"object target\" data-kind=\"[A-Za-z]*\">"), 1)
        << "the row is shown and marked";
}

// Problem groups: the notifications of a report grouped by severity and
// code, as summary, export and the page list them. The fixture is made from a
// table of notifications, and the groups the test expects are counted from
// that table, not by the tool's code.

#include "ToolRun.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

using namespace tooltest;

namespace
{
// Where a notification of the fixture lies.
enum class Under
{
    Execution,   // the run itself
    Engine,
    Object,      // directly under an object
    Attribute,   // under one of the object's attributes
    Inner        // under the object nested in an object
};

struct Raised
{
    Under under;
    int object;              // 1 to 6 (Inner: the inner object's outer one); 0 when not under an object
    const char* severity;    // "" for a notification whose severity is not one of the six
    const char* code;
    const char* message;
};

// The fixture: an execution with an engine and six objects, the fifth
// holding the sixth, and the notifications below, in report order.
const std::vector<Raised>& Notifications()
{
    static const std::vector<Raised> raised = {
        {Under::Attribute, 1, "Warning", "MassEstimated", "mass taken from the drawing"},
        {Under::Object, 1, "Warning", "MassEstimated", "mass taken again"},
        {Under::Object, 2, "Warning", "MassEstimated", "mass of part 2"},
        {Under::Object, 3, "Error", "Locked", "checked out in the target"},
        {Under::Object, 3, "Warning", "Locked", "locked a while"},
        {Under::Object, 4, "Error", "Locked", "checked out again"},
        {Under::Inner, 5, "Error", "Locked", "inner part locked"},
        {Under::Object, 6, "", "Odd", "a severity the report does not know"},
        {Under::Object, 5, "Error", "Locked", "outer part locked"},
        {Under::Engine, 0, "Warning", "Slow", "the target answered slowly"},
        {Under::Engine, 0, "Warning", "Slow", "slower still"},
        {Under::Engine, 0, "Warning", "Slow", "slowest"},
        {Under::Execution, 0, "Info", "Started", "the run started"},
        {Under::Execution, 0, "Error", "Stopped", "the run stopped early"},
        {Under::Execution, 0, "Fatal", "Crash", "the engine crashed"},
    };
    return raised;
}

std::string NotificationElement(int& id, const Raised& raised)
{
    std::string sev = *raised.severity ? raised.severity : "Bogus";
    return "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"" + raised.code + "\" Sev=\"" + sev +
           "\" msg=\"" + raised.message + "\"/>\n";
}

// The fixture as XML. Object n has the OID "O<n>"; the notifications of an
// object come after its attribute, those of the fifth object after the
// sixth, which it holds.
std::string GroupsFixture()
{
    int id = 100;
    auto under = [&](Under where, int object) {
        std::string text;
        for (const Raised& raised : Notifications())
            if (raised.under == where && raised.object == object)
                text += NotificationElement(id, raised);
        return text;
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                      "<Execution Id=\"2\" Name=\"Run\" version=\"0.1\" status=\"Error\">\n"
                      "<Set Id=\"3\" Name=\"ObjectSet\">\n";
    for (int n = 1; n <= 6; ++n)
    {
        if (n == 6)
            continue;
        const std::string number = std::to_string(n);
        xml += "<Object Id=\"" + std::to_string(10 * n) + "\" Name=\"Part" + number + "\" Oid=\"O" + number +
               "\" class=\"5\" oper=\"Update\" type=\"Entity\">\n";
        const std::string attribute = under(Under::Attribute, n);
        xml += "<Attribute Id=\"" + std::to_string(10 * n + 1) + "\" Name=\"Mass\" type=\"float\" isSet=\"T\" value=\"1.5\"" +
               (attribute.empty() ? "/>\n" : ">\n" + attribute + "</Attribute>\n");
        if (n == 5)
            xml += "<Object Id=\"60\" Name=\"Part6\" Oid=\"O6\" class=\"5\" oper=\"Create\" type=\"Entity\">\n" +
                   under(Under::Inner, 5) + under(Under::Object, 6) + "</Object>\n";
        xml += under(Under::Object, n) + "</Object>\n";
    }
    xml += "</Set>\n<DataSource Id=\"4\" Name=\"DefaultDataSource\" type=\"Rendal\">\n"
           "<ClassObject Id=\"5\" Name=\"Part\" type=\"Entity\"/>\n</DataSource>\n"
           "<Engine Id=\"7\" Name=\"Copier\" status=\"Warning\">\n" +
           under(Under::Engine, 0) + "</Engine>\n" + under(Under::Execution, 0) + "</Execution>\n</Node>\n";
    return xml;
}

struct Expected
{
    std::string severity; // "" for none
    std::string code;
    long count = 0;
    std::set<std::string> objects;
    std::string message;
};

// The groups counted from the table, in the order they are listed: the most
// severe first (no severity last), then the most frequent, then by code.
std::vector<Expected> ExpectedGroups()
{
    std::map<std::pair<std::string, std::string>, Expected> groups;
    for (const Raised& raised : Notifications())
    {
        Expected& group = groups[{raised.severity, raised.code}];
        if (group.count++ == 0)
        {
            group.severity = raised.severity;
            group.code = raised.code;
            group.message = raised.message;
        }
        if (raised.under == Under::Inner)
            group.objects.insert("O6");
        else if (raised.object != 0)
            group.objects.insert("O" + std::to_string(raised.object));
    }
    const std::vector<std::string> order = {"Fatal", "Error", "Warning", "Info", "Debug", "Trace", ""};
    std::vector<Expected> sorted;
    for (const auto& group : groups)
        sorted.push_back(group.second);
    std::sort(sorted.begin(), sorted.end(), [&](const Expected& a, const Expected& b) {
        const long rankA = std::find(order.begin(), order.end(), a.severity) - order.begin();
        const long rankB = std::find(order.begin(), order.end(), b.severity) - order.begin();
        return std::make_tuple(rankA, -a.count, a.code) < std::make_tuple(rankB, -b.count, b.code);
    });
    return sorted;
}

std::string Describe(const std::vector<Expected>& groups)
{
    std::string text;
    for (const Expected& group : groups)
        text += (group.severity.empty() ? "null" : group.severity) + " " + group.code + " " +
                std::to_string(group.count) + " " + std::to_string(group.objects.size()) + " " + group.message + "\n";
    return text;
}

// The groups of a summary --json or of the notification_groups rows, in the
// same form as Describe.
std::string DescribeJsonGroups(const rapidjson::Value& groups)
{
    std::string text;
    for (const auto& group : groups.GetArray())
        text += std::string(group["severity"].IsNull() ? "null" : group["severity"].GetString()) + " " +
                group["code"].GetString() + " " + std::to_string(group["count"].GetInt64()) + " " +
                std::to_string(group["objects"].GetInt64()) + " " + group["message"].GetString() + "\n";
    return text;
}
} // namespace

// The fixture's own checks: codes that differ only by severity are two
// groups, two notifications of one code on one object count it once, an
// object nested in another is an object of its own, and counts tie so that
// the code decides.
TEST(ToolGroups, TheFixtureHoldsWhatTheTestsNeed)
{
    const std::string xml = GroupsFixture();
    std::size_t at = 0;
    for (const Raised& raised : Notifications())
    {
        const std::size_t found = xml.find(raised.message, at);
        ASSERT_NE(found, std::string::npos) << raised.message << " in report order";
        at = found;
    }
    const std::vector<Expected> groups = ExpectedGroups();
    EXPECT_EQ(Describe(groups), "Fatal Crash 1 0 the engine crashed\n"
                                "Error Locked 4 4 checked out in the target\n"
                                "Error Stopped 1 0 the run stopped early\n"
                                "Warning MassEstimated 3 2 mass taken from the drawing\n"
                                "Warning Slow 3 0 the target answered slowly\n"
                                "Warning Locked 1 1 locked a while\n"
                                "Info Started 1 0 the run started\n"
                                "null Odd 1 1 a severity the report does not know\n");
}

TEST(ToolGroups, SummaryListsEveryGroupMostSevereThenMostFrequentFirst)
{
    ToolFolder folder;
    const std::string report = folder.File("groups.xml");
    ASSERT_TRUE(WriteWhole(report, GroupsFixture()));

    ToolResult json = RunTool({"summary", report, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    rapidjson::Document document;
    ASSERT_FALSE(document.Parse(json.out.c_str()).HasParseError()) << json.out;
    ASSERT_TRUE(document.HasMember("groups") && document["groups"].IsArray()) << json.out;
    EXPECT_EQ(DescribeJsonGroups(document["groups"]), Describe(ExpectedGroups()));
    // Exactly the members a script reads.
    for (const auto& group : document["groups"].GetArray())
    {
        std::vector<std::string> members;
        for (const auto& member : group.GetObject())
            members.push_back(member.name.GetString());
        EXPECT_EQ(members, (std::vector<std::string>{"severity", "code", "count", "objects", "message"}));
    }

    ToolResult text = RunTool({"summary", report});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Problem groups: 8 "), std::string::npos) << text.out;
    const std::size_t fatal = text.out.find("\n  1 x Fatal Crash (0 objects): the engine crashed\n");
    const std::size_t locked = text.out.find("\n  4 x Error Locked (4 objects): checked out in the target\n");
    const std::size_t odd = text.out.find("\n  1 x (no severity) Odd (1 object): a severity the report does not know\n");
    EXPECT_NE(fatal, std::string::npos) << text.out;
    EXPECT_LT(fatal, locked) << text.out;
    EXPECT_LT(locked, odd) << text.out;
}

TEST(ToolGroups, AReportWithoutNotificationsHasNoGroup)
{
    ToolFolder folder;
    const std::string report = folder.File("quiet.xml");
    ASSERT_TRUE(WriteWhole(report, "<Node Id=\"1\" Name=\"Root\">\n<Execution Id=\"2\" Name=\"Run\">\n"
                                   "<Object Id=\"3\" Name=\"Part\" Oid=\"O1\"/>\n</Execution>\n</Node>\n"));
    ToolResult json = RunTool({"summary", report, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(",\"groups\":[]}"), std::string::npos) << json.out;
    ToolResult text = RunTool({"summary", report});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.find("Problem groups"), std::string::npos) << text.out;

    ToolResult exported = RunTool({"export", report, "-o", folder.File("tables")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("tables/notification_groups")))
    {
        ++files;
        EXPECT_EQ(ReadWhole(entry.path().string()), "");
    }
    EXPECT_EQ(files, 1u);
}

// The export's rows of each execution are the summary's groups, with the run
// and the execution in front.
TEST(ToolGroups, ExportWritesTheGroupsOfEachExecution)
{
    ToolFolder folder;
    const std::string report = folder.File("groups.xml");
    ASSERT_TRUE(WriteWhole(report, GroupsFixture()));
    ToolResult exported = RunTool({"export", report, "-o", folder.File("tables")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string rows;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("tables/notification_groups")))
        rows += ReadWhole(entry.path().string());
    std::istringstream lines(rows);
    std::string array = "[";
    for (std::string line; std::getline(lines, line);)
    {
        rapidjson::Document row;
        ASSERT_FALSE(row.Parse(line.c_str()).HasParseError()) << line;
        std::vector<std::string> members;
        for (const auto& member : row.GetObject())
            members.push_back(member.name.GetString());
        EXPECT_EQ(members, (std::vector<std::string>{"run_id", "execution", "severity", "code", "count", "objects",
                                                     "message"}));
        EXPECT_STREQ(row["execution"].GetString(), "Run");
        EXPECT_EQ(std::string(row["run_id"].GetString()).size(), 32u);
        array += (array.size() > 1 ? "," : "") + line;
    }
    array += "]";
    rapidjson::Document groups;
    ASSERT_FALSE(groups.Parse(array.c_str()).HasParseError());
    EXPECT_EQ(DescribeJsonGroups(groups), Describe(ExpectedGroups()));

    // Every notification has its row, those under attributes too.
    long notifications = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("tables/notifications")))
        notifications += Occurrences(ReadWhole(entry.path().string()), "\n");
    EXPECT_EQ(notifications, static_cast<long>(Notifications().size()));
}

namespace
{
// The rows of the page's Problems table, in the form of Describe.
std::string DescribePageGroups(const std::string& html)
{
    std::string text;
    const std::regex row("<tr id=\"problem-[0-9]+\" class=\"sev-([A-Za-z]+)\"[^>]*>\\s*"
                         "<td class=\"problem-severity\">[^\\n]*\\n"
                         "<td class=\"problem-code\">([^<]*)</td>\\s*"
                         "<td class=\"problem-count count\">([0-9,]+)</td>\\s*"
                         "<td class=\"problem-objects count\">([0-9,]+)</td>\\s*"
                         "<td class=\"problem-message\">([^<]*)</td>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it)
        text += ((*it)[1] == "Unknown" ? std::string("null") : (*it)[1].str()) + " " + (*it)[2].str() + " " +
                (*it)[3].str() + " " + (*it)[4].str() + " " + (*it)[5].str() + "\n";
    return text;
}
} // namespace

// The page's Problems section lists the same groups, whether the tool makes
// the page (counting as it reads) or xsltproc (the sheet grouping the
// notifications itself); trimmed to two rows it lists the first two and
// says how many there are.
TEST(ToolGroups, ThePageListsTheGroupsAsTheSummaryDoes)
{
    if (!std::getenv("QelInstallPath"))
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
    ToolFolder folder;
    const std::string report = folder.File("groups.xml");
    ASSERT_TRUE(WriteWhole(report, GroupsFixture()));
    const std::string expected = Describe(ExpectedGroups());

    ToolResult tool = RunTool({"html", report, "-o", folder.File("tool.html")});
    ASSERT_EQ(tool.status, 0) << tool.err;
    const std::string page = ReadWhole(folder.File("tool.html"));
    EXPECT_EQ(DescribePageGroups(page), expected);
    ToolResult xsltproc = RunProgram("/usr/bin/xsltproc", {"--nonet", "-o", folder.File("xsltproc.html"),
                                                           std::string(TARVEL_SOURCE_DIR) + "/resources/xsl/TarvelReport.xsl",
                                                           report});
    ASSERT_EQ(xsltproc.status, 0) << xsltproc.err;
    EXPECT_EQ(DescribePageGroups(ReadWhole(folder.File("xsltproc.html"))), expected);

    // The worst problems are the first groups that are fatal or errors.
    const std::size_t worst = page.find("<h3>Worst problems</h3>");
    ASSERT_NE(worst, std::string::npos);
    const std::string list = page.substr(worst, page.find("</ul>", worst) - worst);
    EXPECT_EQ(Occurrences(list, "<li class=\"problem sev-(Fatal|Error)\">"), 3) << list;
    EXPECT_NE(list.find("<a href=\"#problem-1\">Crash</a>"), std::string::npos) << list;
    EXPECT_NE(list.find("<a href=\"#problem-2\">Locked</a>"), std::string::npos) << list;

    ToolResult trimmed = RunTool({"html", report, "-o", folder.File("two.html"), "--max-rows", "2"});
    ASSERT_EQ(trimmed.status, 0) << trimmed.err;
    const std::string two = ReadWhole(folder.File("two.html"));
    EXPECT_EQ(DescribePageGroups(two), expected.substr(0, expected.find('\n', expected.find('\n') + 1) + 1));
    EXPECT_NE(two.find("Showing the first 2 of 8 problem groups"), std::string::npos);
}

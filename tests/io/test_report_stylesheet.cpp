// The default style sheet turns a report written by the library into an HTML
// page (xsltproc applies the sheet that the report refers to).

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelOptionSet.h>

#include "../stream/test_walk_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>

namespace
{

using U = QelUnicodeString;

bool HaveXsltproc()
{
    return std::system("xsltproc --version > /dev/null 2>&1") == 0;
}

} // namespace

TEST(ReportStyleSheet, XsltprocMakesAPageOfTheReport)
{
    if (!HaveXsltproc())
        GTEST_SKIP() << "xsltproc is not installed";
    // The sheet of the source tree, laid out as it is installed.
    if (!std::getenv("QelInstallPath"))
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
    U sheet;
    ASSERT_EQ(0, TarvelBasicNode::GetDefaultReportStyleSheet(sheet)) << "QelInstallPath does not lead to the sheet";

    TarvelTest::ExampleTree tree;
    TarvelOptionSet* options = new TarvelOptionSet(tree.execution);
    options->SetName(U("General"));
    TarvelOption* mode = new TarvelOption(options);
    mode->SetName(U("TransferMode"));
    mode->SetValue(U("incremental"));
    mode->SetDefaultValue(U("complete"));
    TarvelClassAttribute* classWeight = new TarvelClassAttribute(tree.objectClass);
    classWeight->SetName(U("WeightKg"));
    classWeight->SetValueType(4);
    classWeight->SetAlias(U("Mass"));
    for (const char* message : {"Part refused", "Part locked"})
        (new TarvelNotification(tree.object))->SetNotification(16, U("E100"), U(message));
    (new TarvelNotification(tree.objectSet))->SetNotification(4, U("I200"), U("Set & done"));
    tree.duration->SetValue(2, 15);

    TarvelTest::ScratchDirectory directory;
    const std::string report = directory.File("report.xml");
    const std::string page = directory.File("report.html");
    // As a file URL, as a browser wants it; xsltproc takes either form.
    ASSERT_EQ(0, tree.root->SaveStreamAsFile(U(report.c_str()), 30 | 0x80, sheet, 1));
    const std::string command = "xsltproc --nonet -o " + page + " " + report + " 2> " + page + ".err";
    ASSERT_EQ(0, std::system(command.c_str())) << TarvelTest::ReadFile(page + ".err");
    const std::string html = TarvelTest::ReadFile(page);
    unlink((page + ".err").c_str());

    const char* expected[] = {
        "<title>Transfer report: Import</title>",
        "<td class=\"execution-name\">Import</td>",
        "<td class=\"execution-version\">0.1</td>",
        "<td class=\"execution-status status-Succeeded\">Succeeded</td>",
        // The status in colour and in words, first thing on the page.
        "<p class=\"overall\">Run <span class=\"badge status-Succeeded\">Succeeded</span></p>",
        "General",
        "<td class=\"option-name\">TransferMode</td>",
        "<td class=\"option-value\">incremental</td>",
        "<td class=\"option-default\">complete</td>",
        "<span class=\"tag tag-changed\">changed</span>",
        "<td class=\"object-name\">Part</td>",
        "<td class=\"object-type\">Reference</td>",
        "<td class=\"object-oid oid\">00AB</td>",
        // Objects grouped by their class, whose name is resolved from the
        // reference; the notifications name the object they concern.
        "<h3>Part<span class=\"muted\"> Reference</span>",
        "<td class=\"notification-class\">Part</td>",
        "<td class=\"notification-oid oid\">00AB</td>",
        "<td class=\"object-properties\">Publish</td>",
        "<span class=\"attribute-name\">Weight</span>",
        "<span class=\"attribute-value\">2.5</span>",
        "<td class=\"count\" id=\"count-objects\">1</td>",
        "<td class=\"count\" id=\"count-notifications\">4</td>",
        "<td class=\"notification-message\">Part refused</td>",
        "<td class=\"notification-message\">Set &amp; done</td>",
        // The worst problems first, with the object they concern.
        "<li class=\"problem sev-Error\">\n<span class=\"sev-tag\">Error</span> <a href=\"#problem-1\">",
        "<td class=\"metric-name\">Duration</td>",
        // A metric without national-language label is labelled by its name.
        "<td class=\"metric-label\">Duration</td>",
        "<td class=\"metric-value\">12, 15</td>",
        "DefaultDataSource (Rendal)",
        "<td class=\"class-name\">Part</td>",
        "<span class=\"class-attribute-name\">WeightKg</span>",
        "<span class=\"class-attribute-type\">float</span> (Mass)",
    };
    // Lines of the page without their indentation.
    std::string flat;
    for (std::size_t at = 0; at < html.size();)
    {
        std::size_t end = html.find('\n', at);
        if (end == std::string::npos)
            end = html.size();
        std::size_t start = html.find_first_not_of(' ', at);
        if (start < end)
            flat += html.substr(start, end - start);
        flat += '\n';
        at = end + 1;
    }
    for (const char* text : expected)
        EXPECT_NE(std::string::npos, flat.find(text)) << text << "\n" << flat;

    // The chart counts the notifications per severity.
    const std::pair<const char*, const char*> severities[] = {
        {"Fatal", "0"}, {"Error", "2"}, {"Warning", "1"}, {"Info", "1"}, {"Debug", "0"}, {"Trace", "0"}};
    for (const auto& severity : severities)
    {
        const std::size_t bar = flat.find(std::string("data-severity=\"") + severity.first + "\"");
        ASSERT_NE(std::string::npos, bar) << severity.first;
        const std::size_t count = flat.find("class=\"severity-count\">", bar);
        ASSERT_NE(std::string::npos, count) << severity.first;
        const std::size_t at = count + std::strlen("class=\"severity-count\">");
        EXPECT_EQ(severity.second, flat.substr(at, flat.find('<', at) - at)) << severity.first;
    }
    // The notifications come most severe first.
    EXPECT_LT(flat.find("Part refused"), flat.find("Weight rounded"));
    EXPECT_LT(flat.find("Weight rounded"), flat.find("Set &amp; done"));
}

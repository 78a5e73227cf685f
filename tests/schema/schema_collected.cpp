// Every report file that the test programs saved (copied into the collection
// folder as it was committed, see TarvelReportCollector.cpp) validates with
// xmllint and with Ajv, its private blocks included. Run by CTest after all
// the other tests (report_schema_collected).

#include "SchemaCheck.h"

#include <gtest/gtest.h>

using namespace schematest;

TEST(CollectedReports, ValidateAgainstTheSchemas)
{
    std::vector<std::string> reports;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(TARVEL_REPORT_COLLECTION, failed))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name[0] != '.')
            reports.push_back(entry.path().string());
    }
    std::sort(reports.begin(), reports.end());
    tooltest::ToolFolder blocks;
    ASSERT_FALSE(blocks.Path().empty());
    // A report is XML or JSON whatever its name: told apart by its content.
    // Left out, and counted: a save whose filter leaves out the node itself
    // writes no element (XML: the declaration and the notice alone); the
    // tests of the writers write documents of their own elements through
    // them; Ajv's validator recurses once per level of a JSON document (the
    // tool's check stops at the same depth).
    static const std::regex element("(^|\n)<([A-Za-z][A-Za-z0-9]*)");
    static const std::regex object("^\\s*\\{\"class\":\"([A-Za-z]*)\"");
    std::vector<std::string> named;
    long withoutElement = 0, otherElements = 0, tooDeep = 0;
    for (const std::string& report : reports)
    {
        const std::string text = tooltest::ReadWhole(report);
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        const bool json = first != std::string::npos && text[first] == '{';
        std::smatch top;
        if (first == std::string::npos || !std::regex_search(text, top, json ? object : element))
        {
            ++withoutElement;
            continue;
        }
        if (!IsReportElement(top[json ? 1 : 2].str()))
        {
            ++otherElements;
            continue;
        }
        if (json && JsonDepth(text) > 1000)
        {
            ++tooDeep;
            continue;
        }
        const std::string copy = blocks.File(std::filesystem::path(report).filename().string() +
                                             (json ? ".json" : ".xml"));
        std::filesystem::copy_file(report, copy);
        named.push_back(copy);
    }
    std::cout << named.size() << " collected reports checked; left out: " << withoutElement
              << " saves without an element, " << otherElements << " documents of other elements, " << tooDeep
              << " JSON reports nested deeper than 1000 objects" << std::endl;
    const std::string said = CheckReports(named, blocks.Path());
    EXPECT_TRUE(said.empty()) << said;
}

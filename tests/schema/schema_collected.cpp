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
    // A save whose filter leaves out the node itself writes no element (XML:
    // the declaration and the notice alone): there is no document to check.
    static const std::regex element("(^|\n)<[A-Za-z]");
    std::vector<std::string> named;
    long withoutElement = 0;
    for (const std::string& report : reports)
    {
        const std::string text = tooltest::ReadWhole(report);
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        const bool json = first != std::string::npos && text[first] == '{';
        if (first == std::string::npos || (!json && !std::regex_search(text, element)))
        {
            ++withoutElement;
            continue;
        }
        const std::string copy = blocks.File(std::filesystem::path(report).filename().string() +
                                             (json ? ".json" : ".xml"));
        std::filesystem::copy_file(report, copy);
        named.push_back(copy);
    }
    std::cout << named.size() << " collected reports, " << withoutElement << " saves without an element"
              << std::endl;
    const std::string said = CheckReports(named, blocks.Path());
    EXPECT_TRUE(said.empty()) << said;
}

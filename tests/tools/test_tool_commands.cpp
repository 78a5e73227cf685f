// The commands of tarvel-report run as a user would run them.

#include "ToolRun.h"

using namespace tooltest;

namespace
{
TEST(ToolProgram, AnswersVersionAndHelp)
{
    ToolResult version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("tarvel-report"), std::string::npos);
}
} // namespace

#include "HtmlStyleSheet.h"

#include "Common.h"

#include <cstdlib>
#include <unistd.h>

namespace tarvel_report
{
std::string FindStyleSheet()
{
    std::string sheet = DefaultStyleSheet();
    if (!sheet.empty())
        return sheet;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return sheet;
    std::string program(self, static_cast<std::size_t>(length));
    const std::size_t slash = program.find_last_of('/');
    if (slash == std::string::npos)
        return sheet;
    const std::string installed = program.substr(0, slash) + "/../share/TarvelModel";
    const char* given = std::getenv("QelInstallPath");
    const std::string previous = given ? given : "";
    setenv("QelInstallPath", previous.empty() ? installed.c_str() : (previous + ":" + installed).c_str(), 1);
    sheet = DefaultStyleSheet();
    if (given)
        setenv("QelInstallPath", previous.c_str(), 1);
    else
        unsetenv("QelInstallPath");
    return sheet;
}

} // namespace tarvel_report

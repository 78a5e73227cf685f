#include "HtmlStyleSheet.h"

#include <TarvelModel/TarvelModel.h>

#include <unistd.h>

namespace tarvel_report
{
std::string FindStyleSheet()
{
    // The data directory installed with this program (<prefix>/share/
    // TarvelModel beside <prefix>/bin), after QelInstallPath and before the
    // library's own places.
    QelListValQelUnicodeString directories;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0)
    {
        const std::string program(self, static_cast<std::size_t>(length));
        const std::size_t slash = program.find_last_of('/');
        if (slash != std::string::npos)
            directories.Append((program.substr(0, slash) + "/../share/TarvelModel").c_str());
    }
    QelUnicodeString path;
    if (TarvelBasicNode::GetDefaultReportStyleSheet(directories, path) != 0)
        return std::string();
    return path.UTF8();
}
} // namespace tarvel_report

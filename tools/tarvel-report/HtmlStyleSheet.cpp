/*
 * Asks the library for the default style sheet's path and turns a nonzero answer into "".
 */
#include "HtmlStyleSheet.h"

#include "Common.h"

#include <TarvelModel/TarvelModel.h>

namespace tarvel_report
{
std::string FindStyleSheet()
{
    QelUnicodeString path;
    if (TarvelBasicNode::GetDefaultReportStyleSheet(ProgramDataDirectories(), path) != 0)
        return std::string();
    return path.UTF8();
}
} // namespace tarvel_report

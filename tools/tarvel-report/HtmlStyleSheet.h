// The style sheet of tarvel-report html: the installed default style sheet,
// the same one xsltproc applies.
#pragma once

#include <string>

namespace tarvel_report
{
// The default style sheet, looked for below the directories of
// QelInstallPath, then in the data directory installed with this program
// (<prefix>/share/TarvelModel), then where the library finds it. "" when
// none is found.
std::string FindStyleSheet();
} // namespace tarvel_report

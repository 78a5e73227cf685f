// The style sheet of tarvel-report html: the installed default style sheet,
// the same one xsltproc applies.
#pragma once

#include <string>

namespace tarvel_report
{
// The default style sheet; when QelInstallPath does not lead to one, the one
// installed with this program (<prefix>/share/TarvelModel). "" when none is
// found.
std::string FindStyleSheet();
} // namespace tarvel_report

// The transformation of tarvel-report html: the style sheet applied to the
// trimmed tree of a report, and the page written through the library's save
// path.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace tarvel_report
{
// Applies the sheet at sheetPath to doc with the parameter max-rows and
// writes the page to out ("-": standard output). False with the cause in
// error when the sheet cannot be read, fails on the report or the page
// cannot be written (out is then as it was).
bool WritePage(const std::string& sheetPath, xmlDocPtr doc, long long maxRows, const std::string& out,
               std::string& error);
} // namespace tarvel_report

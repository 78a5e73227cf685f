// The transformation of tarvel-report html: the style sheet applied to the
// trimmed tree of a report, and the page written through the library's save
// path.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <string>

namespace tarvel_report
{
// Keeps what libxml2 and libxslt report on this thread while it lives,
// instead of their printing it on standard error, so that a failure makes
// one error line of the tool.
class LibxmlMessages
{
  public:
    LibxmlMessages();
    ~LibxmlMessages();
    LibxmlMessages(const LibxmlMessages&) = delete;
    LibxmlMessages& operator=(const LibxmlMessages&) = delete;

    // The first message reported, on one line; "" when there was none.
    std::string First() const;

  private:
    void _add(const char* text);
    static void _generic(void* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void _structured(void* context, xmlErrorPtr error);

    std::string _text;
};

// Applies the sheet at sheetPath to doc with the parameter max-rows and
// writes the page to out ("-": standard output). False with the cause in
// error when the sheet cannot be read, fails on the report or the page
// cannot be written (out is then as it was).
bool WritePage(const std::string& sheetPath, xmlDocPtr doc, long long maxRows, const std::string& out,
               std::string& error);
} // namespace tarvel_report

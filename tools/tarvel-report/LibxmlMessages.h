// What libxml2 and libxslt have to say, kept for the tool's own error line.
#pragma once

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
} // namespace tarvel_report

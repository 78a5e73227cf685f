/*
 * Collects what libxml2 and libxslt report into one string and picks the first meaningful line
 * from it. The constructor registers static callbacks with this object as their context; these
 * turn each report into text and pass it to _add, and First reads the result. The object must stay
 * alive for as long as the callbacks are registered.
 */
#include "LibxmlMessages.h"

#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>

namespace tarvel_report
{
LibxmlMessages::LibxmlMessages()
{
    xmlSetGenericErrorFunc(this, &LibxmlMessages::_generic);
    xmlSetStructuredErrorFunc(this, &LibxmlMessages::_structured);
    xsltSetGenericErrorFunc(this, &LibxmlMessages::_generic);
}

LibxmlMessages::~LibxmlMessages()
{
    // Null puts the libraries' default handlers back, so that no later report reaches a destroyed
    // object.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
}

std::string LibxmlMessages::First() const
{
    // The first line that says something, without its surrounding blanks.
    std::size_t start = 0;
    while (start < _text.size())
    {
        std::size_t end = _text.find('\n', start);
        if (end == std::string::npos)
            end = _text.size();
        std::string line = _text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            return line.substr(first);
        // Blank lines lead here: for " \n  bad tag \r\nmore" the first pass finds nothing and the
        // second returns "bad tag".
        start = end + 1;
    }
    return std::string();
}

void LibxmlMessages::_add(const char* text)
{
    // The first message is the cause; what follows it is often its echo.
    if (_text.size() < 4096)
        _text += text;
}

void LibxmlMessages::_generic(void* context, const char* format, ...)
{
    // vsnprintf cuts a longer message to 1023 bytes and its end mark.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    static_cast<LibxmlMessages*>(context)->_add(text);
}

void LibxmlMessages::_structured(void* context, xmlErrorPtr error)
{
    if (!error || !error->message)
        return;
    LibxmlMessages* self = static_cast<LibxmlMessages*>(context);
    // Generic reports can come in pieces without a line end; the break keeps this message from
    // being joined to such a piece in First.
    if (!self->_text.empty() && self->_text.back() != '\n')
        self->_add("\n");
    self->_add(error->message);
    self->_add("\n");
}
} // namespace tarvel_report

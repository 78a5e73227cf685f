#include "HtmlTransform.h"

#include "Common.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tarvel_report
{
namespace
{
// Passes the page, as libxml2 writes it, to the file.
int WriteToFile(void* context, const char* bytes, int length)
{
    return static_cast<SavedFile*>(context)->Append(bytes, static_cast<std::size_t>(length)) ? length : -1;
}

int CloseNothing(void*)
{
    return 0;
}
} // namespace

LibxmlMessages::LibxmlMessages()
{
    xmlSetGenericErrorFunc(this, &LibxmlMessages::_generic);
    xmlSetStructuredErrorFunc(this, &LibxmlMessages::_structured);
    xsltSetGenericErrorFunc(this, &LibxmlMessages::_generic);
}

LibxmlMessages::~LibxmlMessages()
{
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
}

std::string LibxmlMessages::First() const
{
    // The first line that says something, without the libraries' prefixes
    // of where they were.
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
    if (!self->_text.empty() && self->_text.back() != '\n')
        self->_add("\n");
    self->_add(error->message);
    self->_add("\n");
}

bool WritePage(const std::string& sheetPath, xmlDocPtr doc, long long maxRows, const std::string& out,
               std::string& error)
{
    LibxmlMessages messages;
    auto fail = [&](const std::string& what) {
        const std::string said = messages.First();
        error = said.empty() ? what : what + ": " + said;
        return false;
    };
    xsltStylesheetPtr sheet = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(sheetPath.c_str()));
    if (!sheet)
        return fail("the style sheet " + sheetPath + " cannot be read");
    // The page is made from the report alone: the sheet may not write files
    // or reach the network.
    xsltSecurityPrefsPtr security = xsltNewSecurityPrefs();
    xsltTransformContextPtr context = xsltNewTransformContext(sheet, doc);
    if (!security || !context)
    {
        if (context)
            xsltFreeTransformContext(context);
        if (security)
            xsltFreeSecurityPrefs(security);
        xsltFreeStylesheet(sheet);
        return fail("out of memory");
    }
    for (xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(security, option, xsltSecurityForbid);
    xsltSetCtxtSecurityPrefs(security, context);

    const std::string rows = std::to_string(maxRows);
    const char* params[] = {"max-rows", rows.c_str(), nullptr};
    xmlDocPtr page = xsltApplyStylesheetUser(sheet, doc, params, nullptr, nullptr, context);
    bool written = false;
    if (!page || context->state != XSLT_STATE_OK)
        fail("the style sheet failed on this report");
    else if (out == "-")
    {
        errno = 0;
        written = xsltSaveResultToFile(stdout, page, sheet) >= 0 && std::fflush(stdout) == 0;
        if (!written)
            error = "cannot write the page to standard output: " + std::string(std::strerror(errno ? errno : EIO));
    }
    else
    {
        // The sheet's output encoding, as xsltproc writes it.
        const xmlChar* encoding = nullptr;
        XSLT_GET_IMPORT_PTR(encoding, sheet, encoding)
        xmlCharEncodingHandlerPtr encoder =
            encoding ? xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding)) : nullptr;
        if (encoder && xmlStrEqual(reinterpret_cast<const xmlChar*>(encoder->name), BAD_CAST "UTF-8"))
            encoder = nullptr;
        SavedFile file(out);
        xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(WriteToFile, CloseNothing, &file, encoder);
        const bool dumped = buffer && xsltSaveResultTo(buffer, page, sheet) >= 0;
        const bool closed = buffer && xmlOutputBufferClose(buffer) >= 0;
        written = dumped && closed && file.Finish();
        if (!written)
            error = file.Failure();
    }
    if (page)
        xmlFreeDoc(page);
    xsltFreeTransformContext(context);
    xsltFreeSecurityPrefs(security);
    xsltFreeStylesheet(sheet);
    return written;
}
} // namespace tarvel_report

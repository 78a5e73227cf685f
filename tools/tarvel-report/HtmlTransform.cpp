#include "HtmlTransform.h"

#include "Common.h"
#include "LibxmlMessages.h"
#include "XmlText.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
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

    // Numbers the elements in document order, as xsltproc does, so that
    // putting nodes in document order (unions, generate-id comparisons)
    // compares two numbers instead of walking the tree between the nodes.
    xmlXPathOrderDocElems(doc);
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
        if (encoder && xmlStrEqual(XmlText(encoder->name), XmlText("UTF-8")))
            encoder = nullptr;
        SavedFile file(out);
        xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(WriteToFile, CloseNothing, &file, encoder);
        const bool dumped = buffer && xsltSaveResultTo(buffer, page, sheet) >= 0;
        const bool closed = buffer && xmlOutputBufferClose(buffer) >= 0;
        written = dumped && closed && file.Finish();
        if (!written)
            error = file.Failure();
    }
    // The page's tree, the context (with the keys' tables) and the sheet
    // are left to the end of the process, as the model is (cFreeModels):
    // freeing them node by node costs a good part of the transformation.
    if (cFreeModels)
    {
        if (page)
            xmlFreeDoc(page);
        xsltFreeTransformContext(context);
        xsltFreeSecurityPrefs(security);
        xsltFreeStylesheet(sheet);
    }
    return written;
}
} // namespace tarvel_report

#include "HtmlTransform.h"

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
bool WritePage(const std::string& sheetPath, xmlDocPtr doc, long long maxRows, const std::string& out,
               std::string& error)
{
    xsltStylesheetPtr sheet = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(sheetPath.c_str()));
    if (!sheet)
    {
        error = "the style sheet " + sheetPath + " cannot be read";
        return false;
    }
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
        error = "out of memory";
        return false;
    }
    for (xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(security, option, xsltSecurityForbid);
    xsltSetCtxtSecurityPrefs(security, context);

    const std::string rows = std::to_string(maxRows);
    const char* params[] = {"max-rows", rows.c_str(), nullptr};
    xmlDocPtr page = xsltApplyStylesheetUser(sheet, doc, params, nullptr, nullptr, context);
    const bool transformed = page && context->state == XSLT_STATE_OK;
    bool written = false;
    if (!transformed)
        error = "the style sheet failed on this report";
    else if (out == "-")
    {
        written = xsltSaveResultToFile(stdout, page, sheet) >= 0 && std::fflush(stdout) == 0;
        if (!written)
            error = "cannot write the page to standard output";
    }
    else
    {
        written = xsltSaveResultToFilename(out.c_str(), page, sheet, 0) >= 0;
        if (!written)
        {
            error = std::string("cannot write the page: ") + std::strerror(errno ? errno : EIO);
            std::remove(out.c_str());
        }
    }
    if (page)
        xmlFreeDoc(page);
    xsltFreeTransformContext(context);
    xsltFreeSecurityPrefs(security);
    xsltFreeStylesheet(sheet);
    return written;
}

} // namespace tarvel_report

/*
 * Finds data files by relative name through one search, QelFindDataFile, fed with the
 * QelInstallPath environment variable, optional extra directories and QelOwnDataPlaces. Both
 * GetDefaultReportStyleSheet overloads reach it through TarvelFindStyleSheet with a fixed name,
 * while FindDataFile takes the caller's name and checks it first. A search that finds nothing
 * leaves path null and answers QEL_S_FALSE, not an error code.
 */
#include "TarvelStyleSheetLookup.h"

#include <TarvelModel/QelEnvironment.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelPath.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>

const QelUnicodeString& TarvelStyleSheetFileName()
{
    // Made once, whichever threads ask at the same time.
    static const QelUnicodeString relative = [] {
        QelUnicodeString text("resources");
        // Each call extends text in place, so their order gives resources/xsl/TarvelReport.xsl.
        QelMakePath(text, QelUnicodeString("xsl"));
        QelMakePath(text, QelUnicodeString("TarvelReport.xsl"));
        return text;
    }();
    return relative;
}

QelUnicodeString TarvelFindStyleSheet(const char* installPath, const QelListValQelUnicodeString* extraDirectories,
                                      const QelDataPlaces& places)
{
    return QelFindDataFile(TarvelStyleSheetFileName(), installPath, extraDirectories, places);
}

long TarvelBasicNode::GetDefaultReportStyleSheet(const QelListValQelUnicodeString& extraDirectories,
                                                 QelUnicodeString& path)
{
    path = TarvelFindStyleSheet(QelGetEnv("QelInstallPath"), &extraDirectories, QelOwnDataPlaces());
    return path.IsNull() ? QEL_S_FALSE : QEL_S_OK;
}

long TarvelBasicNode::FindDataFile(const QelUnicodeString& relative,
                                   const QelListValQelUnicodeString& extraDirectories, QelUnicodeString& path)
{
    // Cleared before the name is checked, so that a refused name leaves no earlier result in path.
    path = QelUnicodeString();
    if (!QelIsDataFileName(relative))
        return QEL_E_INVALIDARG;
    path = QelFindDataFile(relative, QelGetEnv("QelInstallPath"), &extraDirectories, QelOwnDataPlaces());
    return path.IsNull() ? QEL_S_FALSE : QEL_S_OK;
}

long TarvelBasicNode::GetDefaultReportStyleSheet(QelUnicodeString& path)
{
    // Null stands for no extra directories, where the other overload passes the address of its
    // list.
    path = TarvelFindStyleSheet(QelGetEnv("QelInstallPath"), nullptr, QelOwnDataPlaces());
    return path.IsNull() ? QEL_S_FALSE : QEL_S_OK;
}

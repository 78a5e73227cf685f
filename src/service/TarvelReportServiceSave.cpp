#include <TarvelModel/TarvelReportService.h>

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>

#include "TarvelServiceTrace.h"

#include <cstdio>

// Saving the facade's model as a report file.

long TarvelReportService::SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter,
                                     int format)
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start TarvelReportService::SaveReport(%s) / Filter: 0x%8X\n",
                    fileName.CastToCharPtr(), static_cast<unsigned int>(filter));
        std::fflush(stdout);
    }
    if (!_xTarvelModelRoot)
        return QEL_S_FALSE;
    // Without a sheet of the caller's the installed one is used; when none is
    // installed the report simply carries no reference.
    QelUnicodeString sheet(styleSheet);
    if (sheet.IsNull())
        TarvelBasicNode::GetDefaultReportStyleSheet(sheet);
    // A report that was not written is a failure, whatever the writer or the
    // style-sheet lookup answered.
    return _xTarvelModelRoot->SaveStreamAsFile(fileName, filter, sheet, format) == 0 ? QEL_S_OK : QEL_E_FAIL;
}

long TarvelReportService::SaveReport(const QelUnicodeString& fileName, int filter, int format)
{
    return SaveReport(fileName, QelUnicodeString(), filter, format);
}

#ifndef TARVEL_STYLE_SHEET_LOOKUP_H
#define TARVEL_STYLE_SHEET_LOOKUP_H

#include "QelDataFile.h"

#include <TarvelModel/QelUnicodeString.h>

// resources/xsl/TarvelReport.xsl, the default style sheet's data file name.
const QelUnicodeString& TarvelStyleSheetFileName();

// The full path of the default style sheet, empty when none is found; looked
// for as QelFindDataFile looks for any data file.
QelUnicodeString TarvelFindStyleSheet(const char* installPath, const QelListValQelUnicodeString* extraDirectories,
                                      const QelDataPlaces& places);

#endif

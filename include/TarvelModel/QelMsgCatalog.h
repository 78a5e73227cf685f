#ifndef QEL_MSG_CATALOG_H
#define QEL_MSG_CATALOG_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>

class QelString;

/// Message catalogs. A catalog named C is the UTF-8 text file
/// resources/msgcatalog/C.nls of the library's data files, found as the
/// default style sheet is (TarvelBasicNode::GetDefaultReportStyleSheet):
/// below the ":"-separated directories of the environment variable
/// "QelInstallPath" first, then in the data directory beside the library,
/// then in the source tree of a library used from its build tree or else in
/// the data directory it was configured to be installed to. Each line is
/// "Key = Text"; blank lines and lines starting with "#" are ignored. A
/// catalog is read once for each value of "QelInstallPath" and kept. Both
/// members may be called from any number of threads at once.
class TARVEL_EXPORT QelMsgCatalog
{
public:
    /// The text of key in catalog; defaultText when the catalog or the key is
    /// missing. parameters (count of them) and reserved are not used.
    static QelUnicodeString BuildMessage(const QelString& catalog, const QelString& key,
                                         const QelUnicodeString* parameters, int count,
                                         const QelUnicodeString& defaultText, void* reserved);
    /// Forgets every catalog read so far (they are read again on next use).
    static void ClearCache();
};

#endif

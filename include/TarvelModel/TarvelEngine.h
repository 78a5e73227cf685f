#ifndef TARVEL_ENGINE_H
#define TARVEL_ENGINE_H

#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelSet.h>

/// A transfer engine involved in a run. It owns an OID index in which the
/// objects below it are entered. Status codes as for TarvelExecution. Type
/// code 14. Not thread-safe.
class TARVEL_EXPORT TarvelEngine : public TarvelSet
{
public:
    /// Status codes (GetStatus, SetStatus); the names are written as the
    /// report's "status" attribute. Part of the report format.
    enum TarvelEngineStatus
    {
        UnknownStatus = 0,     ///< "Unknown": the initial state, not written
        SucceededStatus = 1,   ///< "Succeeded"
        WarningStatus = 2,     ///< "Warning"
        ErrorStatus = 4,       ///< "Error"
        AbortStatus = 8        ///< "Abort"
    };

    /// Appended under father (a new transaction when there is none), with its
    /// own OID index and status 0.
    TarvelEngine(TarvelBasicNode* father = nullptr);
    /// The set copy and the status, and a fresh OID index of its own.
    TarvelEngine(const TarvelEngine& source);
    /// The set assignment and the status; the OID index stays.
    TarvelEngine& operator=(const TarvelEngine& source);
    ~TarvelEngine() override;

    /// The status code (a TarvelEngineStatus; 0 until one is set).
    int GetStatus() const;
    /// Stores status 1, 2, 4 or 8 and answers 0; any other value is refused
    /// with 0x80004005, the status unchanged. Records a data modification in
    /// both cases.
    long SetStatus(int status);

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Engine"; the status-flag rule.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelSet::IsValidForPutToStream;
    /// The node's attributes, then "status" (its name) for 1, 2, 4 and 8.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "status" (a name outside the table gives 0); other names go
    /// to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    int _status;
};

#endif

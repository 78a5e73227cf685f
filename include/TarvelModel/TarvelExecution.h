#ifndef TARVEL_EXECUTION_H
#define TARVEL_EXECUTION_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelSet.h>

/// One run of a transfer engine: the container of everything the run reports.
/// It owns an OID index in which the objects below it are entered (unless an
/// engine nearer to them has one). Status codes: 1 "Succeeded", 2 "Warning",
/// 4 "Error", 8 "Abort"; 0 (the initial state) and any other value print as
/// "Unknown". Type code 22. Not thread-safe.
class TARVEL_EXPORT TarvelExecution : public TarvelSet
{
public:
    /// Status codes (GetStatus, SetStatus); the names are written as the
    /// report's "status" attribute. Part of the report format.
    enum TarvelExecutionStatus
    {
        UnknownStatus = 0,     ///< "Unknown": the initial state, not written
        SucceededStatus = 1,   ///< "Succeeded"
        WarningStatus = 2,     ///< "Warning"
        ErrorStatus = 4,       ///< "Error"
        AbortStatus = 8        ///< "Abort"
    };

    /// Appended under father (a new transaction when there is none), with its
    /// own OID index, version "0.1" and status 0.
    TarvelExecution(TarvelBasicNode* father = nullptr);
    /// The set copy, version and status, and a fresh OID index of its own.
    TarvelExecution(const TarvelExecution& source);
    /// The set assignment, version and status; the OID index stays.
    TarvelExecution& operator=(const TarvelExecution& source);
    ~TarvelExecution() override;

    ///@{
    /// "0.1" unless a report read back carried another version.
    QelUnicodeString GetVersion() const;
    /// The status code (a TarvelExecutionStatus; 0 until one is set).
    int GetStatus() const;
    ///@}
    /// Stores status 1, 2, 4 or 8 and answers 0; any other value is refused
    /// with 0x80004005, the status unchanged. Records a data modification in
    /// both cases.
    long SetStatus(int status);

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Execution"; the status-flag rule.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelSet::IsValidForPutToStream;
    /// The node's attributes, then "version" when not empty and "status"
    /// (its name) for the codes 1, 2, 4 and 8.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "version" and "status" (a name outside the table gives 0);
    /// other names go to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    QelUnicodeString _version;
    int _status;
};

#endif

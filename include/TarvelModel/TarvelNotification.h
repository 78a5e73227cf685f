#ifndef TARVEL_NOTIFICATION_H
#define TARVEL_NOTIFICATION_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>

/// A trace, warning or error raised during a run; its name is its node name.
/// Severity codes: 1 "Trace", 2 "Debug", 4 "Info", 8 "Warning", 16 "Error",
/// 32 "Fatal"; 0 (the initial state) and any other value have no name.
/// Type code 66. Not thread-safe.
class TARVEL_EXPORT TarvelNotification : public TarvelNode
{
public:
    /// Severity codes (SetNotification, GetNotification); the names are
    /// written as the report's "Sev" attribute. Part of the report format.
    enum TarvelSeverity
    {
        TraceSeverity = 1,     ///< "Trace"
        DebugSeverity = 2,     ///< "Debug"
        InfoSeverity = 4,      ///< "Info"
        WarningSeverity = 8,   ///< "Warning"
        ErrorSeverity = 16,    ///< "Error"
        FatalSeverity = 32     ///< "Fatal"
    };

    ///@{
    /// Appended under father (a new transaction when there is none); severity
    /// 0, empty message.
    TarvelNotification(TarvelBasicNode* father = nullptr);
    TarvelNotification(const TarvelNotification& source);
    ///@}
    /// The node assignment, message and severity.
    TarvelNotification& operator=(const TarvelNotification& source);
    ~TarvelNotification() override;

    /// Stores severity, name and message and answers 0 for a severity of the
    /// six codes; any other severity is refused with 0x80004005 and nothing
    /// changes. Records a data modification in both cases.
    long SetNotification(int severity, const QelUnicodeString& name, const QelUnicodeString& message);
    /// Copies the three out; answers 0.
    long GetNotification(int& severity, QelUnicodeString& name, QelUnicodeString& message) const;

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Notification"; the status-flag rule.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelNode::IsValidForPutToStream;
    /// The node's attributes, then "Sev" (its name) for the six codes and
    /// "msg" when not empty.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "msg" and "Sev" (a name outside the table gives 0); other
    /// names go to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    QelUnicodeString _message;
    int _severity;
};

#endif

// Report vocabulary of the report containers: set, execution, engine, data
// source, option set and notification. Each writes the common attributes of
// a named node first, then its own; reading stores the fields directly,
// without events and without the checks of the setters (a name outside the
// tables gives the unset code 0).

#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelOptionSet.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "TarvelDomainNames.h"
#include "TarvelVocabulary.h"

#include <cstring>

using namespace TarvelVocabulary;

namespace
{

// These names are compared in GetFromStream, while the two tags below carry the same texts "Sev"
// and "msg" for the tagged writes. Name and tag must stay equal, or a notification would no longer
// read back what it wrote.
const QelUnicodeString cVersionAttribute("version");
const QelUnicodeString cSeverityAttribute("Sev");
const QelUnicodeString cMessageAttribute("msg");
const TarvelAttributeTag cSeverityTag("Sev");
const TarvelAttributeTag cMessageTag("msg");

// "status" with the status name, for the codes 1, 2, 4 and 8 only.
int PutStatus(TarvelStreamBuffer& writer, int status)
{
    // A status without a name adds nothing to the report and 0 to the caller's sum. StatusName is
    // therefore asked only for codes that IsStatus accepts.
    if (!TarvelDomainNames::IsStatus(status))
        return 0;
    return writer.AddAttribute(cStatusAttribute, QelUnicodeString(TarvelDomainNames::StatusName(status)));
}

// Finds the code by trying the name of each one in turn, since the codes are single bits. The
// comparison is exact, so a different case or an extra blank gives 0.
int SeverityFromName(const QelUnicodeString& name)
{
    // Doubling visits 1, 2, 4, 8, 16 and 32, then stops at 64. A name that matches on the third
    // pass returns 4.
    for (int severity = 1; severity <= 32; severity <<= 1)
    {
        if (name.View() == TarvelDomainNames::SeverityName(severity))
            return severity;
    }
    return 0;
}

} // namespace

// ---- TarvelSet ------------------------------------------------------------------

int TarvelSet::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    // The element name is set before the validity is known, so the caller gets it even when the
    // answer is 0.
    elementName = cSetTag;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

// ---- TarvelExecution ------------------------------------------------------------

int TarvelExecution::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cExecutionTag;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

// Adds up the results of the single writes, so the sum is 0 when each step returns 0. The
// attributes of TarvelSet come first, then the version, then the status.
int TarvelExecution::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelSet::PutAttributeToStream(writer, filter);
    // A null version writes no attribute. When such a report is read, nothing assigns _version and
    // it keeps the value it had.
    if (!_version.IsNull())
        result += writer.AddAttribute(cVersionAttribute, _version);
    result += PutStatus(writer, _status);
    return result;
}

// Takes the two names written above and passes any other to TarvelSet. A new attribute needs a
// branch here as well as a write in PutAttributeToStream.
int TarvelExecution::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cVersionAttribute)
    {
        _version = value;
        return 0;
    }
    if (name == cStatusAttribute)
    {
        _status = StatusFromName(value);
        return 0;
    }
    return TarvelSet::GetFromStream(name, value);
}

// ---- TarvelEngine ---------------------------------------------------------------

int TarvelEngine::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cEngineTag;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelEngine::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    return TarvelSet::PutAttributeToStream(writer, filter) + PutStatus(writer, _status);
}

int TarvelEngine::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    // "status" is handled here because it is written by this class and not by TarvelSet. The 0
    // returned ends the search for an owner of the name.
    if (name == cStatusAttribute)
    {
        _status = StatusFromName(value);
        return 0;
    }
    return TarvelSet::GetFromStream(name, value);
}

// ---- TarvelDataSource -----------------------------------------------------------

int TarvelDataSource::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cDataSourceTag;
    // The data source bit of the filter is a condition on top of the general one: without it the
    // node is refused before the base class is asked.
    if (!(filter & cFilterDataSources))
        return 0;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelDataSource::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    // The repository type is written also when it is empty.
    return TarvelNode::PutAttributeToStream(writer, filter) + writer.AddAttribute(cTypeAttribute, _repositoryType);
}

int TarvelDataSource::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cTypeAttribute)
    {
        _repositoryType = value;
        return 0;
    }
    return TarvelNode::GetFromStream(name, value);
}

// ---- TarvelOptionSet ------------------------------------------------------------

int TarvelOptionSet::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cOptionSetTag;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

// Label and filtering tag are tested separately, so either can appear without the other. A null
// one leaves no trace in the report.
int TarvelOptionSet::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelSet::PutAttributeToStream(writer, filter);
    if (!_nlsLabel.IsNull())
        result += writer.AddAttribute(cNlsAttribute, _nlsLabel);
    if (!_filteringTag.IsNull())
        result += writer.AddAttribute(cFilteringAttribute, _filteringTag);
    return result;
}

int TarvelOptionSet::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    // The key is the name, read by TarvelNode exactly as written (SetKey
    // would trim it and translate it again).
    if (name == cFilteringAttribute)
    {
        _filteringTag = value;
        return 0;
    }
    if (name == cNlsAttribute)
    {
        _nlsLabel = value;
        return 0;
    }
    return TarvelSet::GetFromStream(name, value);
}

// ---- TarvelNotification ---------------------------------------------------------

int TarvelNotification::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cNotificationTag;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelNotification::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelNode::PutAttributeToStream(writer, filter);
    // A severity without a name leaves "Sev" out altogether, and strlen below only ever sees a
    // name of the table.
    if (TarvelDomainNames::IsSeverity(_severity))
    {
        const char* const severity = TarvelDomainNames::SeverityName(_severity);
        // The length excludes the terminating zero, which must not get into the report.
        result += TarvelTaggedWrite::Plain(writer, cSeverityTag, severity, std::strlen(severity));
    }
    if (!_message.IsNull())
        result += TarvelTaggedWrite::Text(writer, cMessageTag, _message);
    return result;
}

int TarvelNotification::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cMessageAttribute)
    {
        _message = value;
        return 0;
    }
    if (name == cSeverityAttribute)
    {
        // An unknown name overwrites an earlier severity with 0 and still returns 0, so the caller
        // does not learn of it.
        _severity = SeverityFromName(value);
        return 0;
    }
    return TarvelNode::GetFromStream(name, value);
}

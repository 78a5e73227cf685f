/*
 * Implements an option set whose key is simply the node's name, with a label derived from that
 * name and a filtering tag beside it. The label has no setter here: it changes through SetKey, or
 * by copying another set.
 */
#include <TarvelModel/TarvelOptionSet.h>

#include <TarvelModel/QelResult.h>

TarvelOptionSet::TarvelOptionSet(TarvelBasicNode* father) : TarvelSet(father, OptionSetCode)
{
}

TarvelOptionSet::TarvelOptionSet(const TarvelOptionSet& source)
    : TarvelSet(source), _nlsLabel(source._nlsLabel), _filteringTag(source._filteringTag)
{
}

TarvelOptionSet& TarvelOptionSet::operator=(const TarvelOptionSet& source)
{
    if (this != &source)
    {
        TarvelSet::operator=(source);
        _nlsLabel = source._nlsLabel;
        _filteringTag = source._filteringTag;
    }
    return *this;
}

TarvelOptionSet::~TarvelOptionSet()
{
}

long TarvelOptionSet::SetKey(const QelUnicodeString& key)
{
    QelUnicodeString name(key);
    name.Strip(3, ' ');
    // The name's own data modification merges with the one below in the
    // record of this node.
    SetName(name);
    // The label is computed from the name as stored, after the strip, not from the raw argument.
    // The event is registered whatever the result, since the name has been set by then.
    const long result = ComputeNlsNameFromKey(GetName(), _nlsLabel);
    _registerTransactionEvent(DataModificationEvent);
    return result;
}

QelUnicodeString TarvelOptionSet::GetKey() const
{
    return GetName();
}

QelUnicodeString TarvelOptionSet::GetNlsLabel() const
{
    return _nlsLabel;
}

long TarvelOptionSet::SetFilteringTag(const QelUnicodeString& tag)
{
    _filteringTag = tag;
    _registerTransactionEvent(DataModificationEvent);
    return QEL_S_OK;
}

QelUnicodeString TarvelOptionSet::GetFilteringTag() const
{
    return _filteringTag;
}

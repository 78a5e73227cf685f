/*
 * Uses the node name as the metric's key and keeps beside it a label computed from that key.
 */
#include <TarvelModel/TarvelMetric.h>

#include <TarvelModel/QelResult.h>

TarvelMetric::TarvelMetric(TarvelBasicNode* father, int type) : TarvelBasicMetric(father, type)
{
}

TarvelMetric::TarvelMetric(const TarvelMetric& source) : TarvelBasicMetric(source), _nlsLabel(source._nlsLabel)
{
}

TarvelMetric& TarvelMetric::operator=(const TarvelMetric& source)
{
    if (this != &source)
    {
        TarvelBasicMetric::operator=(source);
        _nlsLabel = source._nlsLabel;
    }
    return *this;
}

TarvelMetric::~TarvelMetric()
{
}

QelUnicodeString TarvelMetric::GetKey() const
{
    return GetName();
}

QelUnicodeString TarvelMetric::GetNlsLabel() const
{
    return _nlsLabel;
}

long TarvelMetric::SetKey(const QelUnicodeString& key)
{
    // Strip changes the text in place, so it works on a copy and the caller's key stays as given.
    QelUnicodeString name(key);
    name.Strip(3, ' ');
    // The name's own data-modification event merges with the one below in
    // the record of this node.
    SetName(name);
    // Computed from the stored name, already stripped, so SetName has to come first. A failure is
    // returned to the caller, but the new name stays.
    const long result = ComputeNlsNameFromKey(GetName(), _nlsLabel);
    _registerTransactionEvent(DataModificationEvent);
    return result;
}

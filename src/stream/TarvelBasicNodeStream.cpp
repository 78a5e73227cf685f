#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include <climits>

// Serialisation slots of the node tree classes: validity under a filter mask,
// element names, and the attributes read back from a report.

namespace
{
// Filter mask bits read by the validity rule.
const int cFilterPrivate = 64;
const int cFilterNoHidden = 0x40000;
const int cFilterNoInactive = 0x80000;

const QelUnicodeString cNodeElement("Node");
const QelUnicodeString cLockedAttribute("isLocked");
const QelUnicodeString cHiddenAttribute("Hidden");
const QelUnicodeString cSensitiveAttribute("Sensitive");
const QelUnicodeString cInactiveAttribute("Inactive");
const QelUnicodeString cDeletedAttribute("Deleted");
const QelUnicodeString cPrivateAttribute("Private");
const QelUnicodeString cCreateAttribute("Create");
const QelUnicodeString cChangeSetAttribute("ChangeSet");
const QelUnicodeString cTrue("T");

// A decimal id as a report holds it; INT_MAX is refused so that "id + 1"
// stays representable.
int _readId(const QelUnicodeString& value, int& id)
{
    int n = 0;
    if (!value.ConvertToNum(&n, "%d") || n == INT_MAX)
        return 0;
    id = n;
    return 1;
}
} // namespace

// ---- TarvelBasicNode ----------------------------------------------------------

int TarvelBasicNode::PutToStream(TarvelStreamBuffer& writer, int filter)
{
    QelUnicodeString elementName;
    int mode = IsValidForPutToStream(filter, elementName);
    if (mode == 0)
        return 0;
    return _putToStream(writer, mode, elementName, filter);
}

int TarvelBasicNode::IsValidForPutToStream(int filter) const
{
    if ((filter & cFilterNoHidden) && IsHidden())
        return 0;
    if (!(filter & cFilterPrivate) && IsPrivate())
        return 0;
    if ((filter & cFilterNoInactive) && IsInactive())
        return 0;
    return 1;
}

int TarvelBasicNode::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cNodeElement;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelBasicNode::PutAttributeToStream(TarvelStreamBuffer&, int)
{
    // filled when the writers land: the status flags as attributes.
    return 0;
}

int TarvelBasicNode::PutNodeToStream(TarvelStreamBuffer&, int)
{
    return 0;
}

int TarvelBasicNode::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    // Read flags change the status word directly: loading records nothing.
    unsigned int bit = 0;
    if (name == cLockedAttribute)
        bit = LockedStatus;
    else if (name == cHiddenAttribute)
        bit = HiddenStatus;
    else if (name == cSensitiveAttribute)
        bit = SensitiveStatus;
    else if (name == cInactiveAttribute)
        bit = InactiveStatus;
    else if (name == cDeletedAttribute)
        bit = DeletedStatus;
    else if (name == cPrivateAttribute)
        bit = PrivateStatus;
    if (!bit)
        return 0;
    if (value == cTrue)
        _status |= bit;
    else
        _status &= ~bit;
    return 0;
}

int TarvelBasicNode::_putToStream(TarvelStreamBuffer&, int, QelUnicodeString&, int)
{
    // filled when the writers land: the generic walk of one node.
    return 0;
}

// ---- TarvelNode -------------------------------------------------------------------

int TarvelNode::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    // filled when the writers land: "Id" and "Name" before the base's flags.
    return TarvelBasicNode::PutAttributeToStream(writer, filter);
}

int TarvelNode::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cNameTag)
    {
        _name = value;
        return 0;
    }
    if (name == cIdTag)
    {
        int id = 0;
        if (_readId(value, id) && id >= 1 && id != _instanceId)
        {
            TarvelTransaction* t = GetCurrentTransaction();
            // The record under the former id would outlive the node.
            if (t)
                t->RemoveFromNodeIdList(this);
            _instanceId = id;
            if (t)
                t->ReplaceOneNodeId(id, this);
        }
        return 0;
    }
    if (name == cCreateAttribute || name == cChangeSetAttribute)
    {
        int id = 0;
        TarvelTransaction* t = GetCurrentTransaction();
        if (t && _readId(value, id))
        {
            TarvelNode* father = nullptr;
            t->SearchOneNodeId(id, father, 1);
            if (father)
                father->Append(this);
        }
        return 0;
    }
    return TarvelBasicNode::GetFromStream(name, value);
}

// ---- TarvelTransaction -----------------------------------------------------------------

int TarvelTransaction::PutToStream(TarvelStreamBuffer&, int filter)
{
    QelUnicodeString elementName;
    if (IsValidForPutToStream(filter, elementName) == 0)
        return 0;
    // filled when the writers land: the element with the recorded events.
    return 0;
}

int TarvelTransaction::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cTransactionTag;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelTransaction::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    // filled when the writers land: order, operation counter and status.
    return TarvelBasicNode::PutAttributeToStream(writer, filter);
}

int TarvelTransaction::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    // filled when the writers land: state, order and counter read back.
    return TarvelBasicNode::GetFromStream(name, value);
}

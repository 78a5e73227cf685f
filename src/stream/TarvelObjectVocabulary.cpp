// Report vocabulary of the object classes: base object, object, mapping and
// object class. The class, from and to links are written as the decimal
// instance id of their target and read back through the transaction's id
// table; they may designate a placeholder not read yet, or a data source for
// a mapping, so they are kept as plain named nodes. A node that a link cannot
// designate leaves it unset (TarvelLinkKinds.h).

#include <TarvelModel/QelString.h>
#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "TarvelLinkKinds.h"
#include "TarvelVocabulary.h"

using namespace TarvelVocabulary;

namespace
{

const QelUnicodeString cOidAttribute("Oid");
const QelUnicodeString cPropertyAttribute("prop");
const QelUnicodeString cOperationAttribute("oper");
const QelUnicodeString cFromAttribute("from");
const QelUnicodeString cToAttribute("to");
const TarvelAttributeTag cOidTag("Oid");
const TarvelAttributeTag cPropertyTag("prop");
const TarvelAttributeTag cOperationTag("oper");
const TarvelAttributeTag cFromTag("from");
const TarvelAttributeTag cToTag("to");

// Type bits of the subtree type summary: a named node (2) that is a
// notification (64) lies in the subtree.
const int cNotifiedSummary = 0x42;

// The words of the property string, in bit order (bit 0 first).
const char* const cPropertyWords[13] = {
    "BySelection ", "ByCompletion ", "Publish ", "Filtered ", "Import ", "Create ", "Update ",
    "Delete ", "Ignore ", "WithOwnership ", "WithDelegation ", "OnlyReference ", "Waived"};

} // namespace

// ---- TarvelBaseObject -----------------------------------------------------------

namespace
{

// The validity of a base object under the filter mask: with the notified
// filter, only an object whose subtree holds a notification.
int BaseObjectMode(const TarvelBaseObject& object, int filter)
{
    if ((filter & cFilterNotifiedObjects) && (object.GetFlag() & cNotifiedSummary) != cNotifiedSummary)
        return 0;
    return object.TarvelBasicNode::IsValidForPutToStream(filter);
}

} // namespace

int TarvelBaseObject::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cBaseObjectTag;
    return BaseObjectMode(*this, filter);
}

int TarvelBaseObject::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelNode::PutAttributeToStream(writer, filter);
    if ((filter & cFilterOids) && !_oid.IsNull())
        result += TarvelTaggedWrite::Text(writer, cOidTag, _oid);
    if ((filter & cFilterClasses) && _objectClass)
        result += PutReference(writer, ClassLinkTag(writer), *_objectClass);
    if (_properties != 0)
    {
        QelUnicodeString properties;
        ComputePropertyString(properties);
        result += TarvelTaggedWrite::Text(writer, cPropertyTag, properties);
    }
    if (!_operation.IsNull())
        result += TarvelTaggedWrite::Text(writer, cOperationTag, _operation);
    if (_objectType != Unknown)
        result += TarvelTaggedWrite::Plain(writer, cTypeTag, GetObjectTypeName(_objectType));
    result += _putCompactAttributes(writer, filter);
    return result;
}

int TarvelBaseObject::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cTypeAttribute)
    {
        _objectType = GetObjectTypeFromName(value);
        return 0;
    }
    if (name == cPropertyAttribute)
    {
        // Bits are only added: a report never clears one.
        for (int bit = 0; bit < 13; ++bit)
        {
            if (value.SearchSubString(QelUnicodeString(cPropertyWords[bit])) >= 0)
            {
                _properties |= 1u << bit;
                _registerTransactionEvent(DataModificationEvent);
            }
        }
        return 0;
    }
    if (name == cClassAttribute)
    {
        _setObjectClass(TarvelClassLinkOf(*this, ResolveReference(*this, value)), 0);
        _registerTransactionEvent(DataModificationEvent);
        return 0;
    }
    if (name == cOidAttribute)
    {
        SetOid(value.ConvertToChar(), 1);
        return 0;
    }
    if (name == cOperationAttribute)
    {
        _operation = value;
        return 0;
    }
    return TarvelNode::GetFromStream(name, value);
}

// ---- TarvelObject ---------------------------------------------------------------

int TarvelObject::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    // The element name is set once (not first to that of the base).
    elementName = cObjectTag;
    return BaseObjectMode(*this, filter);
}

int TarvelObject::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelBaseObject::PutAttributeToStream(writer, filter);
    if (TarvelNode* from = _from())
        result += PutReference(writer, cFromTag, *from);
    if (TarvelNode* to = _to())
        result += PutReference(writer, cToTag, *to);
    return result;
}

int TarvelObject::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    // A text that does not read as an id clears the link.
    const int from = name == cFromAttribute;
    if (from || name == cToAttribute)
    {
        TarvelNode* link = from ? _from() : _to();
        TarvelNode* target = TarvelObjectLinkOf(ResolveReference(*this, value));
        if (target != link)
        {
            _relink(from, target);
            _registerTransactionEvent(DataModificationEvent);
        }
        return 0;
    }
    return TarvelBaseObject::GetFromStream(name, value);
}

// ---- TarvelMapping --------------------------------------------------------------

int TarvelMapping::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    // The element name is set once (not first to that of the base).
    elementName = cMappingTag;
    return BaseObjectMode(*this, filter);
}

// ---- TarvelClassObject ----------------------------------------------------------

int TarvelClassObject::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cClassObjectTag;
    if (!(filter & cFilterClasses))
        return 0;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelClassObject::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    // Always written, "Unknown" for type 0.
    return TarvelNode::PutAttributeToStream(writer, filter) +
           TarvelTaggedWrite::Plain(writer, cTypeTag, TarvelBaseObject::GetObjectTypeName(_objectType));
}

int TarvelClassObject::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cTypeAttribute)
    {
        _objectType = TarvelBaseObject::GetObjectTypeFromName(value);
        return 0;
    }
    return TarvelNode::GetFromStream(name, value);
}

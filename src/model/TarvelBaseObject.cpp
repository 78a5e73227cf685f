#include <TarvelModel/TarvelBaseObject.h>

#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>

#include "TarvelLinkKinds.h"

#include <new>

const QelUnicodeString TarvelBaseObject::cObjectTypeName[9] = {
    "Unknown", "Reference", "Port", "Connection", "Instance", "Representation", "RepInstance", "Entity", "Relation"};

namespace
{

// Words of the property string in bit order, from 0x1 to 0x1000. The
// report reads the bits back by looking for each word, so every word but
// the last carries its separating blank.
const char* const cPropertyWords[13] = {
    "BySelection ", "ByCompletion ", "Publish ", "Filtered ", "Import ", "Create ", "Update ",
    "Delete ", "Ignore ", "WithOwnership ", "WithDelegation ", "OnlyReference ", "Waived"};

}  // namespace

TarvelBaseObject::TarvelBaseObject(TarvelBasicNode* father, int type)
    : TarvelNode(type, father), _objectType(Unknown), _properties(0), _objectClass(nullptr)
{
    _setOwnMark(_holdsOidMark, 1);
}

TarvelBaseObject::TarvelBaseObject(const TarvelBaseObject& source)
    : TarvelNode(source), _objectType(source._objectType), _properties(source._properties),
      _operation(source._operation), _objectClass(source._objectClass)
{
    _setOwnMark(_holdsOidMark, 1);
    if (_objectClass)
        _objectClass->AddOneObjectUsage(this);
}

TarvelBaseObject& TarvelBaseObject::operator=(const TarvelBaseObject& source)
{
    if (this == &source)
        return *this;
    TarvelNode::operator=(source);
    _objectType = source._objectType;
    _properties = source._properties;
    _operation = source._operation;
    _setObjectClass(source._objectClass, 1);
    return *this;
}

TarvelBaseObject::~TarvelBaseObject()
{
    if (_objectClass)
    {
        _objectClass->SuppressObjectUsage(this);
        _objectClass = nullptr;
    }
    // A node destroyed without Delete still stands in its tree here, so its
    // entry is found in the index that serves it.
    SetOid(QelString(), 1);
    // The OID is destroyed with this part: the destructors of the base parts,
    // which run next, must not read it in place.
    _setOwnMark(_holdsOidMark, 0);
}

// ---- Object type ----------------------------------------------------------

QelUnicodeString TarvelBaseObject::GetObjectTypeName(TarvelObjectType type)
{
    if (type >= Reference && type <= Relation)
        return cObjectTypeName[type];
    return cObjectTypeName[Unknown];
}

TarvelNode::TarvelObjectType TarvelBaseObject::GetObjectTypeFromName(const QelUnicodeString& name)
{
    for (int type = Reference; type <= Relation; ++type)
    {
        if (name == cObjectTypeName[type])
            return static_cast<TarvelObjectType>(type);
    }
    return Unknown;
}

TarvelNode::TarvelObjectType TarvelBaseObject::GetObjectType() const
{
    return _objectType;
}

void TarvelBaseObject::SetObjectType(TarvelObjectType type)
{
    // A code without a name would be written "Unknown" and read back as 0:
    // it is refused, and the type stays.
    if (type < Unknown || type > Relation)
        return;
    _objectType = type;
}

// ---- Operation --------------------------------------------------------------

long TarvelBaseObject::SetOperation(const QelUnicodeString& operation)
{
    _operation = operation;
    _registerTransactionEvent(DataModificationEvent);
    return QEL_S_OK;
}

QelUnicodeString TarvelBaseObject::GetOperation() const
{
    return _operation;
}

// ---- Properties -------------------------------------------------------------

void TarvelBaseObject::SetProperty(TarvelObjectProperty property, unsigned char on)
{
    if (on)
        _properties |= property;
    else
        _properties &= ~static_cast<unsigned int>(property);
    _registerTransactionEvent(DataModificationEvent);
}

unsigned char TarvelBaseObject::IsPropertySupported(TarvelObjectProperty property) const
{
    return (_properties & property) ? 1 : 0;
}

int TarvelBaseObject::IsAllPropertiesSet(int mask) const
{
    const unsigned int wanted = static_cast<unsigned int>(mask);
    const unsigned int set = _properties & wanted;
    if (set == 0)
        return 0;
    return set == wanted ? 1 : -1;
}

void TarvelBaseObject::ResetProperty()
{
    _properties = 0;
    _registerTransactionEvent(DataModificationEvent);
}

void TarvelBaseObject::ComputePropertyString(QelUnicodeString& out) const
{
    out = QelUnicodeString();
    for (int bit = 0; bit < 13; ++bit)
    {
        if (_properties & (1u << bit))
            out.Append(cPropertyWords[bit]);
    }
}

// ---- Identifier -------------------------------------------------------------

QelString TarvelBaseObject::GetOid() const
{
    return _oid;
}

long TarvelBaseObject::SetOid(const QelString& oid, int updateIndex)
{
    // The same OID still takes the index flag: (x, 1) after (x, 0) indexes
    // the object, (x, 0) after (x, 1) takes it out. Without an OID there is
    // no entry either way.
    if (oid == _oid && (_oid.IsNull() || (updateIndex != 0) == _isOidIndexed()))
        return QEL_S_OK;
    // An entry made earlier must leave the index even when this call does
    // not update it: under the new OID it would hash to another bucket,
    // where neither a search nor the removal at deletion would find it, and
    // the index would keep a pointer to a freed node.
    QelHashTableMultiple* index = nullptr;
    if (updateIndex || _isOidIndexed())
        _getOidHashList(index);
    if (index && _isOidIndexed() && !_oid.IsNull())
        index->Remove(this);
    _oid = oid;
    _setOwnMark(_oidIndexedMark, updateIndex != 0);
    long result = QEL_S_OK;
    if (index && updateIndex && !_oid.IsNull() && !index->Insert(this))
        result = QEL_E_FAIL;
    _registerTransactionEvent(DataModificationEvent);
    return result;
}

// ---- Object class -----------------------------------------------------------

void TarvelBaseObject::SetObjectClass(TarvelClassObject* const objectClass, int propagate)
{
    _setObjectClass(objectClass, propagate);
}

void TarvelBaseObject::_setObjectClass(TarvelNode* objectClass, int propagate)
{
    if (_objectClass)
        _objectClass->SuppressObjectUsage(this);
    _objectClass = objectClass;
    if (_objectClass)
    {
        _objectClass->AddOneObjectUsage(this);
        const TarvelClassObject* classObject = propagate ? dynamic_cast<const TarvelClassObject*>(_objectClass) : nullptr;
        if (classObject)
        {
            _objectType = classObject->GetObjectType();
            for (TarvelNode* child = classObject->ScanChildren(ClassAttributeCode, nullptr); child;
                 child = classObject->ScanChildren(ClassAttributeCode, child))
            {
                TarvelClassAttribute* classAttribute = dynamic_cast<TarvelClassAttribute*>(child);
                if (!classAttribute)
                    continue;
                TarvelAttribute* attribute = new (std::nothrow) TarvelAttribute(this);
                if (attribute)
                    attribute->SetAttributeClass(classAttribute, propagate);
            }
            // Named last: its data modification then merges with the one
            // below, after the creations of the attributes, as if the name
            // had been assigned without an event of its own.
            SetName(classObject->GetName());
        }
    }
    _registerTransactionEvent(DataModificationEvent);
}

TarvelClassObject* TarvelBaseObject::GetObjectClass() const
{
    return dynamic_cast<TarvelClassObject*>(_objectClass);
}

TarvelAttribute* TarvelBaseObject::SearchAttributeByName(const QelUnicodeString& name) const
{
    for (TarvelNode* child = ScanChildrenByName(AttributeCode, name, nullptr); child;
         child = ScanChildrenByName(AttributeCode, name, child))
    {
        TarvelAttribute* attribute = dynamic_cast<TarvelAttribute*>(child);
        if (attribute)
            return attribute;
    }
    return nullptr;
}

// ---- Links ------------------------------------------------------------------

int TarvelBaseObject::NotifyObjectDeletion(const TarvelNode* deleted)
{
    // The deleted node discards its usage list itself.
    if (deleted && _objectClass == deleted)
        _objectClass = nullptr;
    return 0;
}

int TarvelBaseObject::NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement)
{
    if (old && _objectClass == old)
    {
        // A replacement that cannot be a class leaves the object unlinked.
        _objectClass = TarvelClassLinkOf(*this, replacement);
        if (_objectClass)
            _objectClass->AddOneObjectUsage(this);
    }
    return 0;
}

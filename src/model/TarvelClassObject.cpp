#include <TarvelModel/TarvelClassObject.h>

TarvelClassObject::TarvelClassObject(TarvelBasicNode* father) : TarvelNode(ClassObjectCode, father), _objectType(Unknown)
{
}

TarvelClassObject::TarvelClassObject(const TarvelClassObject& source) : TarvelNode(source), _objectType(source._objectType)
{
}

TarvelClassObject& TarvelClassObject::operator=(const TarvelClassObject& source)
{
    if (this != &source)
    {
        TarvelNode::operator=(source);
        _objectType = source._objectType;
    }
    return *this;
}

TarvelClassObject::~TarvelClassObject()
{
}

TarvelNode::TarvelObjectType TarvelClassObject::GetObjectType() const
{
    return _objectType;
}

void TarvelClassObject::SetObjectType(TarvelObjectType type)
{
    // A code without a name would be written "Unknown" and read back as 0:
    // it is refused, and the type stays.
    if (type < Unknown || type > Relation)
        return;
    _objectType = type;
    _registerTransactionEvent(DataModificationEvent);
}

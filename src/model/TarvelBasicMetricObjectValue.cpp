// Object values and the enumeration constraint of a metric: both are kept as
// children of the metric, found by node type in child order.

#include <TarvelModel/TarvelBasicMetric.h>

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelObject.h>

#include <new>

namespace
{

const int kObjectKind = 512;

// The first child of type code after after that really is of class T; a
// plain node given the same type code (a placeholder) is passed over.
template <class T>
T* NextChildOfClass(const TarvelNode* father, int type, const TarvelNode* after)
{
    for (TarvelNode* child = father->ScanChildren(type, after); child; child = father->ScanChildren(type, child))
    {
        T* typed = dynamic_cast<T*>(child);
        if (typed)
            return typed;
    }
    return nullptr;
}

}  // namespace

long TarvelBasicMetric::AddNewObjectValue(TarvelObject*& object)
{
    object = nullptr;
    if (!_mayTakeKind(kObjectKind))
        return QEL_E_FAIL;
    object = new (std::nothrow) TarvelObject(this);
    if (!object)
        return QEL_E_FAIL;
    _checkTypeModification(kObjectKind);
    _setValueSetFlag(1);
    _registerTransactionEvent(DataModificationEvent);
    return QEL_S_OK;
}

long TarvelBasicMetric::InitializeObjectValue()
{
    if (_getValueType() == kObjectKind && IsValueSet())
        return QEL_S_FALSE;
    TarvelObject* object = NextChildOfClass<TarvelObject>(this, ObjectCode, nullptr);
    if (!object)
        object = new (std::nothrow) TarvelObject(this);
    if (!object)
        return QEL_E_FAIL;
    // The object value replaces the values of the former kind: none of them
    // could be written, or read back, under the Object kind.
    _dropPositions();
    _setValueType(kObjectKind);
    _setValueSetFlag(1);
    const long result = SetName(object->GetName());
    _registerTransactionEvent(DataModificationEvent);
    return result;
}

long TarvelBasicMetric::UpdateFromObjectValue()
{
    if (_getValueType() != kObjectKind)
        return QEL_E_FAIL;
    if (!IsValueSet())
        return QEL_S_FALSE;
    const TarvelObject* object = NextChildOfClass<TarvelObject>(this, ObjectCode, nullptr);
    if (!object)
        return QEL_S_FALSE;
    return SetName(object->GetName());
}

long TarvelBasicMetric::GetValue(TarvelObject*& object) const
{
    object = nullptr;
    if (_getValueType() != kObjectKind)
        return QEL_E_FAIL;
    if (!IsValueSet())
        return QEL_S_FALSE;
    // Set without an object (a text given to the Object kind, or the
    // object deleted) reads as not set.
    object = NextChildOfClass<TarvelObject>(this, ObjectCode, nullptr);
    return object ? QEL_S_OK : QEL_S_FALSE;
}

long TarvelBasicMetric::GetValue(QelListPtrTarvelNode& objects) const
{
    objects.RemoveAll();
    if (_getValueType() != kObjectKind)
        return QEL_E_FAIL;
    if (!IsValueSet())
        return QEL_S_FALSE;
    for (TarvelObject* object = NextChildOfClass<TarvelObject>(this, ObjectCode, nullptr); object;
         object = NextChildOfClass<TarvelObject>(this, ObjectCode, object))
        objects.Append(object);
    return objects.Size() ? QEL_S_OK : QEL_S_FALSE;
}

long TarvelBasicMetric::AddEnumConstraint(TarvelEnum*& enumeration)
{
    enumeration = SearchForEnumConstraint();
    if (enumeration)
        return QEL_S_FALSE;
    enumeration = new (std::nothrow) TarvelEnum(this);
    if (!enumeration)
        return QEL_E_FAIL;
    enumeration->SetValueType(GetValueType());
    return QEL_S_OK;
}

TarvelEnum* TarvelBasicMetric::SearchForEnumConstraint() const
{
    return NextChildOfClass<TarvelEnum>(this, EnumCode, nullptr);
}

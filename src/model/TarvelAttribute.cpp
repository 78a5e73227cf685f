#include <TarvelModel/TarvelAttribute.h>

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelClassAttribute.h>

TarvelAttribute::TarvelAttribute(TarvelBasicNode* father)
    : TarvelBasicMetric(father, AttributeCode), _attributeClass(nullptr)
{
}

TarvelAttribute::TarvelAttribute(const TarvelAttribute& source)
    : TarvelBasicMetric(source), _attributeClass(source._attributeClass)
{
    if (_attributeClass)
        _attributeClass->AddOneObjectUsage(this);
}

TarvelAttribute& TarvelAttribute::operator=(const TarvelAttribute& source)
{
    if (this == &source)
        return *this;
    TarvelBasicMetric::operator=(source);
    if (_attributeClass)
        _attributeClass->SuppressObjectUsage(this);
    _attributeClass = source._attributeClass;
    if (_attributeClass)
    {
        _attributeClass->AddOneObjectUsage(this);
        if (TarvelClassAttribute* attributeClass = GetAttributeClass())
        {
            SetValueType(attributeClass->GetValueType());
            SetName(attributeClass->GetName());
        }
    }
    _registerTransactionEvent(DataModificationEvent);
    return *this;
}

TarvelAttribute::~TarvelAttribute()
{
    if (_attributeClass)
    {
        _attributeClass->SuppressObjectUsage(this);
        _attributeClass = nullptr;
    }
}

TarvelClassAttribute* TarvelAttribute::GetAttributeClass() const
{
    // A plain node may carry any type code: only the class itself counts.
    return dynamic_cast<TarvelClassAttribute*>(_attributeClass);
}

QelUnicodeString TarvelAttribute::GetAlias() const
{
    const TarvelClassAttribute* attributeClass = GetAttributeClass();
    return attributeClass ? attributeClass->GetAlias() : QelUnicodeString();
}

void TarvelAttribute::_linkAttributeClass(TarvelNode* target)
{
    if (_attributeClass)
        _attributeClass->SuppressObjectUsage(this);
    _attributeClass = target;
    if (_attributeClass)
        _attributeClass->AddOneObjectUsage(this);
}

void TarvelAttribute::SetAttributeClass(TarvelClassAttribute* const attributeClass, int update)
{
    // Removing the old entry first keeps a single entry when the same class
    // attribute is linked again.
    if (_attributeClass)
        _attributeClass->SuppressObjectUsage(this);
    _attributeClass = attributeClass;
    if (_attributeClass)
    {
        _attributeClass->AddOneObjectUsage(this);
        if (update)
        {
            SetValueType(attributeClass->GetValueType());
            SetName(attributeClass->GetName());
        }
    }
    _registerTransactionEvent(DataModificationEvent);
}

int TarvelAttribute::NotifyObjectDeletion(const TarvelNode* node)
{
    // The class attribute empties its own usage list afterwards.
    if (node && node == _attributeClass)
        _attributeClass = nullptr;
    return TarvelBasicMetric::NotifyObjectDeletion(node);
}

int TarvelAttribute::NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement)
{
    if (old && old == _attributeClass)
    {
        // Only a class attribute can stand in for a class attribute; any
        // other replacement (a plain placeholder node given the class
        // attribute's type code included) leaves the attribute unlinked
        // rather than pointing at a node of another class.
        _attributeClass = dynamic_cast<TarvelClassAttribute*>(replacement);
        if (_attributeClass)
            _attributeClass->AddOneObjectUsage(this);
    }
    return TarvelBasicMetric::NotifyObjectReplace(old, replacement);
}

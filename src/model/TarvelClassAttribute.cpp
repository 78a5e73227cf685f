/*
 * Keeps an alias in a field of its own and a value type in the bits of the inherited status word
 * that ValueTypeMask selects, with copying of everything but the alias left to TarvelNode.
 */
#include <TarvelModel/TarvelClassAttribute.h>

#include <TarvelModel/QelResult.h>

TarvelClassAttribute::TarvelClassAttribute(TarvelBasicNode* father) : TarvelNode(ClassAttributeCode, father)
{
}

TarvelClassAttribute::TarvelClassAttribute(const TarvelClassAttribute& source)
    : TarvelNode(source), _alias(source._alias)
{
}

TarvelClassAttribute& TarvelClassAttribute::operator=(const TarvelClassAttribute& source)
{
    if (this != &source)
    {
        // The base assignment also registers the data-modification event for this node; none is
        // registered here.
        TarvelNode::operator=(source);
        _alias = source._alias;
    }
    return *this;
}

TarvelClassAttribute::~TarvelClassAttribute()
{
}

int TarvelClassAttribute::GetValueType() const
{
    // As stored: a class attribute whose kind was never set answers 0.
    return static_cast<int>(_statusWord() & ValueTypeMask);
}

void TarvelClassAttribute::SetValueType(int kind)
{
    _setValueType(kind);
    _registerTransactionEvent(DataModificationEvent);
}

QelUnicodeString TarvelClassAttribute::GetAlias() const
{
    return _alias;
}

long TarvelClassAttribute::SetAlias(const QelUnicodeString& alias)
{
    _alias = alias;
    return QEL_S_OK;
}

/*
 * Implements an option node that adds two texts, a default value and a filtering tag, to what its
 * metric base holds. Each setter stores its text first and then registers a data modification
 * event. Copying and assignment carry both texts along with the base part and register no event of
 * their own here.
 */
#include <TarvelModel/TarvelOption.h>

#include <TarvelModel/QelResult.h>

TarvelOption::TarvelOption(TarvelBasicNode* father) : TarvelMetric(father, OptionCode)
{
}

TarvelOption::TarvelOption(const TarvelOption& source)
    : TarvelMetric(source), _defaultValue(source._defaultValue), _filteringTag(source._filteringTag)
{
}

TarvelOption& TarvelOption::operator=(const TarvelOption& source)
{
    if (this != &source)
    {
        TarvelMetric::operator=(source);
        _defaultValue = source._defaultValue;
        _filteringTag = source._filteringTag;
    }
    return *this;
}

TarvelOption::~TarvelOption()
{
}

QelUnicodeString TarvelOption::GetDefaultValue() const
{
    return _defaultValue;
}

QelUnicodeString TarvelOption::GetFilteringTag() const
{
    return _filteringTag;
}

long TarvelOption::SetDefaultValue(const QelUnicodeString& value)
{
    _defaultValue = value;
    _registerTransactionEvent(DataModificationEvent);
    return QEL_S_OK;
}

long TarvelOption::SetFilteringTag(const QelUnicodeString& tag)
{
    _filteringTag = tag;
    _registerTransactionEvent(DataModificationEvent);
    return QEL_S_OK;
}

/*
 * Holds a list of strings in _items, read by an index that starts at 1. Copying and appending
 * catch exceptions here, so a failure to store text does not reach the caller as an exception;
 * Append reports it through its result.
 */
#include <TarvelModel/QelListValQelUnicodeString.h>

QelListValQelUnicodeString::QelListValQelUnicodeString()
{
}

QelListValQelUnicodeString::QelListValQelUnicodeString(const QelListValQelUnicodeString& other)
{
    try
    {
        _items = other._items;
    }
    catch (...)
    {
        _items.clear();
    }
}

QelListValQelUnicodeString::~QelListValQelUnicodeString()
{
}

QelListValQelUnicodeString& QelListValQelUnicodeString::operator=(const QelListValQelUnicodeString& other)
{
    if (this != &other)
    {
        try
        {
            _items = other._items;
        }
        catch (...)
        {
        }
    }
    return *this;
}

int QelListValQelUnicodeString::Append(const QelUnicodeString& text)
{
    try
    {
        _items.push_back(text);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int QelListValQelUnicodeString::Size() const
{
    return static_cast<int>(_items.size());
}

const QelUnicodeString& QelListValQelUnicodeString::operator[](int index) const
{
    static const QelUnicodeString empty;
    // With three items the valid indexes are 1 to 3, and 1 reads _items[0]; others, 0 and
    // negatives included, give a shared empty string.
    if (index < 1 || index > static_cast<int>(_items.size()))
        return empty;
    return _items[static_cast<std::size_t>(index - 1)];
}

void QelListValQelUnicodeString::RemoveAll()
{
    _items.clear();
}

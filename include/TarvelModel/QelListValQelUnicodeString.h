#ifndef QEL_LIST_VAL_QEL_UNICODE_STRING_H
#define QEL_LIST_VAL_QEL_UNICODE_STRING_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>

#include <vector>

/// List of texts held by value, indices from 1.
class TARVEL_EXPORT QelListValQelUnicodeString
{
public:
    /// An empty list.
    QelListValQelUnicodeString();
    /// A copy of the texts of other; an empty list when memory cannot be had.
    QelListValQelUnicodeString(const QelListValQelUnicodeString& other);
    ~QelListValQelUnicodeString();
    /// Takes copies of the texts of other (unchanged when memory cannot be had).
    QelListValQelUnicodeString& operator=(const QelListValQelUnicodeString& other);

    /// 1 when a copy of text was appended, 0 when memory cannot be had (the
    /// list unchanged).
    int Append(const QelUnicodeString& text);
    /// The number of texts, which is also the highest valid index (0 for an
    /// empty list).
    int Size() const;
    /// Entry at index 1 to Size(); outside that range a shared empty text.
    /// The reference is valid until the list next changes.
    const QelUnicodeString& operator[](int index) const;
    /// Empties the list: references obtained from operator[] become invalid.
    void RemoveAll();

private:
    std::vector<QelUnicodeString> _items;
};

#endif

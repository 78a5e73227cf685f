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
    /// A copy of the texts of other.
    QelListValQelUnicodeString(const QelListValQelUnicodeString& other);
    ~QelListValQelUnicodeString();
    /// Takes copies of the texts of other.
    QelListValQelUnicodeString& operator=(const QelListValQelUnicodeString& other);

    int Append(const QelUnicodeString& text);   ///< 1 when appended
    /// The number of texts.
    int Size() const;
    ///@{
    /// Entry at index 1 to Size(); outside that range a shared empty text.
    const QelUnicodeString& operator[](int index) const;
    /// Empties the list.
    void RemoveAll();
    ///@}

private:
    std::vector<QelUnicodeString> _items;
};

#endif

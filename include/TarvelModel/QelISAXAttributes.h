#ifndef QEL_ISAX_ATTRIBUTES_H
#define QEL_ISAX_ATTRIBUTES_H

#include <TarvelModel/TarvelExport.h>

/// The attributes of one start tag, by index from 0 in document order, as the
/// SAX2 reader hands them to a content handler. Names and values are UTF-8
/// texts ending with a zero byte, values with their entity and character
/// references resolved; with namespace processing the local name is the name
/// without prefix and the URI that of its namespace (empty without one). The
/// texts belong to the reader and are valid only during the callback.
class TARVEL_EXPORT QelISAXAttributes
{
public:
    /// The number of attributes of the start tag, namespace declarations not
    /// counted; 0 for a tag without any.
    virtual int GetLength() const = 0;
    ///@{
    /// Null for an index outside 0 .. GetLength() - 1.
    virtual const char* GetLocalName(int index) const = 0;
    virtual const char* GetQName(int index) const = 0;
    virtual const char* GetURI(int index) const = 0;
    virtual const char* GetValue(int index) const = 0;
    ///@}

protected:
    virtual ~QelISAXAttributes();
};

#endif

#ifndef QEL_ISAX_CONTENT_HANDLER_H
#define QEL_ISAX_CONTENT_HANDLER_H

#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/TarvelExport.h>

class QelISAXAttributes;

/// The SAX2 content-handler interface: the reader calls it in document order.
/// Texts are UTF-8 with a zero byte at the end (character data: length bytes,
/// no zero byte), owned by the reader and valid during the call. Every call
/// answers a 32-bit result; a negative one stops the parse, which then fails.
class TARVEL_EXPORT QelISAXContentHandler : public QelBaseUnknown
{
public:
    /// Before anything else of the document.
    virtual int StartDocument() = 0;
    /// After the whole document was read; not called when the parse failed
    /// or a callback stopped it.
    virtual int EndDocument() = 0;
    /// The start of an element. uri is its namespace (empty without one),
    /// localName the name without prefix, qName the name as written.
    virtual int StartElement(const char* uri, const char* localName, const char* qName,
                             const QelISAXAttributes& attributes) = 0;
    /// The end of an element, with the names its start was given.
    virtual int EndElement(const char* uri, const char* localName, const char* qName) = 0;
    /// Character data of the current element (possibly in several pieces).
    virtual int Characters(const char* text, int length) = 0;
    /// White space that the document's grammar ignores. QelSAXReader never
    /// calls it: expat hands all white space to Characters.
    virtual int IgnorableWhitespace(const char* text, int length) = 0;
    /// A processing instruction: its target and data (empty when it has none).
    virtual int ProcessingInstruction(const char* target, const char* data) = 0;
    /// A namespace prefix comes into scope (prefix empty for the default
    /// namespace), before the StartElement of the element that declares it.
    virtual int StartPrefixMapping(const char* prefix, const char* uri) = 0;
    /// A namespace prefix goes out of scope, after the EndElement of the
    /// element that declared it.
    virtual int EndPrefixMapping(const char* prefix) = 0;
    /// A reference to an entity whose declaration the reader did not read
    /// (one in an external DTD, which is never loaded). References to
    /// external entities are left out without any call.
    virtual int SkippedEntity(const char* name) = 0;

protected:
    ~QelISAXContentHandler() override;
};

/// The adapter that makes an implementation class T (a component with the
/// callbacks above as members of the same names) reachable as the interface:
/// each call is forwarded to T. The adapter holds one reference on T, given
/// back when the adapter's last reference is released.
template <class T>
class QelTIEQelISAXContentHandler : public QelISAXContentHandler
{
public:
    /// The adapter of implementation, on which it takes one reference.
    explicit QelTIEQelISAXContentHandler(T* implementation) : _implementation(implementation)
    {
        _implementation->AddRef();
    }
    int StartDocument() override { return _implementation->StartDocument(); }
    int EndDocument() override { return _implementation->EndDocument(); }
    int StartElement(const char* uri, const char* localName, const char* qName,
                     const QelISAXAttributes& attributes) override
    {
        return _implementation->StartElement(uri, localName, qName, attributes);
    }
    int EndElement(const char* uri, const char* localName, const char* qName) override
    {
        return _implementation->EndElement(uri, localName, qName);
    }
    int Characters(const char* text, int length) override { return _implementation->Characters(text, length); }
    int IgnorableWhitespace(const char* text, int length) override
    {
        return _implementation->IgnorableWhitespace(text, length);
    }
    int ProcessingInstruction(const char* target, const char* data) override
    {
        return _implementation->ProcessingInstruction(target, data);
    }
    int StartPrefixMapping(const char* prefix, const char* uri) override
    {
        return _implementation->StartPrefixMapping(prefix, uri);
    }
    int EndPrefixMapping(const char* prefix) override { return _implementation->EndPrefixMapping(prefix); }
    int SkippedEntity(const char* name) override { return _implementation->SkippedEntity(name); }

protected:
    ~QelTIEQelISAXContentHandler() override { _implementation->Release(); }

private:
    T* _implementation;
};

#endif

#ifndef QEL_SAX_DEFAULT_HANDLER_H
#define QEL_SAX_DEFAULT_HANDLER_H

#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/QelISAXErrorHandler.h>
#include <TarvelModel/TarvelExport.h>

class QelISAXAttributes;
class QelMetaClass;

/// The SAX2 default handler: a reference-counted component with every content
/// and error callback answering 0 and doing nothing. Handlers derive from it,
/// override what they use, give their own metaclass, and are reached by the
/// reader through the interface adapters entered for their class in the
/// interface dictionary (QueryInterface).
///
/// Created with new (std::nothrow) holding one reference, ended by Release.
class TARVEL_EXPORT QelSAXDefaultHandler : public QelBaseUnknown
{
public:
    QelSAXDefaultHandler();

    /// The metaclass "QelSAXDefaultHandler" (class kind 1, no base).
    static const QelMetaClass* MetaObject();
    /// The metaclass of the object's own class.
    virtual const QelMetaClass* GetMetaObject() const;
    /// adapter = a new adapter of this object for interfaceName, built by the
    /// creator entered in the interface dictionary for this object's class or
    /// a base class; the caller releases it. Answers of
    /// QelInterfaceDictionary::QueryInterface.
    long QueryInterface(const char* interfaceName, QelBaseUnknown** adapter);

    ///@{
    /// Content callbacks of QelISAXContentHandler: each answers 0 and does
    /// nothing here.
    virtual int StartDocument();
    virtual int EndDocument();
    virtual int StartElement(const char* uri, const char* localName, const char* qName,
                             const QelISAXAttributes& attributes);
    virtual int EndElement(const char* uri, const char* localName, const char* qName);
    virtual int Characters(const char* text, int length);
    virtual int IgnorableWhitespace(const char* text, int length);
    virtual int ProcessingInstruction(const char* target, const char* data);
    virtual int StartPrefixMapping(const char* prefix, const char* uri);
    virtual int EndPrefixMapping(const char* prefix);
    virtual int SkippedEntity(const char* name);
    ///@}
    ///@{
    /// Error callbacks of QelISAXErrorHandler: each answers 0 and does
    /// nothing here.
    virtual int Warning(const QelSAXParseError& error);
    virtual int Error(const QelSAXParseError& error);
    virtual int FatalError(const QelSAXParseError& error);
    ///@}

protected:
    ~QelSAXDefaultHandler() override;
};

#endif

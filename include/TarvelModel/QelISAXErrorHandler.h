#ifndef QEL_ISAX_ERROR_HANDLER_H
#define QEL_ISAX_ERROR_HANDLER_H

#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/TarvelExport.h>

/// What the reader tells of a problem in the document: the parser's message
/// (UTF-8, valid during the call), the system identifier of the input source,
/// and the position, lines and columns counted from 1 (0 when unknown).
struct QelSAXParseError
{
    /// The parser's text for its error ("mismatched tag"); never null.
    const char* Message;
    /// The system identifier given to the input source, naming the document.
    const char* SystemId;
    /// The line where the parser stopped, from 1 (0 when unknown).
    long Line;
    /// The column where the parser stopped, from 1 (0 when unknown).
    long Column;
};

/// The SAX2 error-handler interface. A fatal error ends the parse whatever the
/// answer; for the others a negative answer stops it.
class TARVEL_EXPORT QelISAXErrorHandler : public QelBaseUnknown
{
public:
    /// A problem that does not stop the parse by itself. QelSAXReader never
    /// calls it: expat reports no warnings.
    virtual int Warning(const QelSAXParseError& error) = 0;
    /// A recoverable error. QelSAXReader never calls it: expat treats every
    /// error as fatal.
    virtual int Error(const QelSAXParseError& error) = 0;
    /// An error that ends the parse (a document that is not well formed).
    /// Not called when a content callback stopped the parse.
    virtual int FatalError(const QelSAXParseError& error) = 0;

protected:
    ~QelISAXErrorHandler() override;
};

/// The adapter of an implementation class T for this interface (see
/// QelTIEQelISAXContentHandler).
template <class T>
class QelTIEQelISAXErrorHandler : public QelISAXErrorHandler
{
public:
    /// The adapter of implementation, on which it takes one reference.
    explicit QelTIEQelISAXErrorHandler(T* implementation) : _implementation(implementation)
    {
        _implementation->AddRef();
    }
    int Warning(const QelSAXParseError& error) override { return _implementation->Warning(error); }
    int Error(const QelSAXParseError& error) override { return _implementation->Error(error); }
    int FatalError(const QelSAXParseError& error) override { return _implementation->FatalError(error); }

protected:
    ~QelTIEQelISAXErrorHandler() override { _implementation->Release(); }

private:
    T* _implementation;
};

#endif

#ifndef QEL_SAX_READER_H
#define QEL_SAX_READER_H

#include <TarvelModel/TarvelExport.h>

class QelISAXContentHandler;
class QelISAXErrorHandler;
class QelSAXInputSource;

/// A SAX2 reader over expat. It parses a file in chunks (never the whole file
/// in memory) or a text in memory, with namespace processing, and calls the
/// content handler in document order with each element's attributes by index
/// after entity resolution. External entities and external DTDs are never
/// loaded, and expat's protection against entity amplification stays on.
///
/// A reader runs one parse at a time on the caller's thread; nested parses
/// (a handler that parses again from a callback) use readers of their own.
class TARVEL_EXPORT QelSAXReader
{
public:
    /// Bytes read from a file per chunk. A chunk that gives no progress (one
    /// token larger than the bytes held) makes the next read twice as large,
    /// so that a huge attribute value or comment costs linear time.
    static constexpr unsigned int cChunkSize = 64 * 1024;

    /// A reader without handlers.
    QelSAXReader();
    /// Releases the handlers it holds.
    ~QelSAXReader();
    QelSAXReader(const QelSAXReader&) = delete;
    QelSAXReader& operator=(const QelSAXReader&) = delete;

    ///@{
    /// Holds handler with one added reference, releasing the one held before;
    /// null only releases.
    void SetContentHandler(QelISAXContentHandler* handler);
    void SetErrorHandler(QelISAXErrorHandler* handler);
    ///@}

    /// Parses source. 0 when the document was read to its end without error;
    /// 0x80004005 when it is not well-formed, when a callback stopped it with
    /// a negative answer, or when the parser cannot be created; the file
    /// service's negative answer when the file cannot be opened or read.
    /// Without a content handler the document is only checked.
    long Parse(const QelSAXInputSource& source);

private:
    QelISAXContentHandler* _content;
    QelISAXErrorHandler* _errors;
};

#endif

#ifndef TARVEL_JSON_READER_H
#define TARVEL_JSON_READER_H

#include <cstddef>

class QelISAXContentHandler;
class QelISAXErrorHandler;
class QelSAXInputSource;
class QelUnicodeString;
class TarvelReportInput;

// Reads a JSON report and hands it to a SAX2 content handler as the element
// events the XML form of the same report gives, so that one handler loads
// both forms:
// - an object is an element named by its first "class" member; its other
//   members are the element's attributes in order, numbers with their text
//   as written, true and false as "T" and "F"; "classRef" (and, in reports
//   written before it, a second "class") is the attribute "class";
// - the element starts at its "children" member, or at the end of the
//   object without one; "children" holds the child objects in order;
// - the "value" and "local" arrays are one "value" element per position,
//   before the children, null standing for an empty position.
// Anything else (an array or a scalar at the top, a member of the wrong
// type, a member after "children", a duplicate member, invalid UTF-8,
// truncation) stops the read with a fatal error whose message names the
// byte offset.
//
// The document is read whole into one buffer and parsed in place (strings
// are unescaped inside it): memory is the file's size, the open nesting and
// the current object's members. The parse is iterative: nesting costs heap,
// never call stack; the handler's own limit bounds it.
class TarvelJsonReader
{
public:
    // What the first byte that is not white space says a report file is.
    enum TarvelReportForm
    {
        cNotAReport = 0,   // anything else
        cXmlReport = 1,    // "<" (after a UTF-8 byte order mark, if any)
        cJsonReport = 2,   // "{"
        cBlankFile = 3     // nothing but white space, or nothing at all
    };
    // The form of the file at path; offset is the byte looked at (the size
    // for a blank file). A negative answer is the file service's. What is
    // read of an input that can be read only once (a pipe) is gone.
    static int FormOfFile(const QelUnicodeString& path, unsigned long long& offset);

    TarvelJsonReader();
    ~TarvelJsonReader();
    TarvelJsonReader(const TarvelJsonReader&) = delete;
    TarvelJsonReader& operator=(const TarvelJsonReader&) = delete;

    // Holds handler with one added reference, releasing the one held
    // before; null only releases.
    void SetContentHandler(QelISAXContentHandler* handler);
    void SetErrorHandler(QelISAXErrorHandler* handler);

    // Parses source. 0 when the report was read to its end; 0x80004005 when
    // it is not a JSON report of the library's form, when a callback stopped
    // it with a negative answer or when memory runs out; the file service's
    // negative answer when the file cannot be opened or read.
    long Parse(const QelSAXInputSource& source);
    // Parses the report of a file opened for the load: the bytes it already
    // read, then the rest of its descriptor. Answers as above; systemId
    // names the source in the error reports.
    long Parse(const TarvelReportInput& input, const QelUnicodeString& systemId);

private:
    // The parse of the whole document (freed here), or loaded's negative
    // answer when it could not be read.
    long _parseDocument(char* document, std::size_t length, int loaded, const QelUnicodeString& systemId);

    QelISAXContentHandler* _content;
    QelISAXErrorHandler* _errors;
};

#endif

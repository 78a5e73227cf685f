#ifndef QEL_SAX_OPEN_FILE_H
#define QEL_SAX_OPEN_FILE_H

class QelISAXContentHandler;
class QelISAXErrorHandler;
class QelUnicodeString;

// Parses, as QelSAXReader::Parse parses a file, a file that the caller has
// already opened at descriptor and begun to read: the startLength bytes at
// start (read from the descriptor, possibly none) are taken first, then the
// rest of the descriptor in chunks. This lets a caller look at the first
// bytes of an input that can be read only once (a pipe) before the parse.
// The descriptor stays open; the handlers are used as given, without a
// reference of the parse's own. Answers as QelSAXReader::Parse.
long QelSAXParseOpenFile(QelISAXContentHandler* content, QelISAXErrorHandler* errors, unsigned int descriptor,
                         const char* start, unsigned long startLength, const QelUnicodeString& systemId);

#endif

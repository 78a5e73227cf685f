#ifndef QEL_SAX_INPUT_SOURCE_H
#define QEL_SAX_INPUT_SOURCE_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>

/// Where a SAX2 reader takes a document from: a file, read in chunks, or a
/// text in memory, which the source does not copy (it must outlive the parse).
/// The system identifier names the source in error reports.
class TARVEL_EXPORT QelSAXInputSource
{
public:
    /// A source reading the file at path.
    static QelSAXInputSource FromFile(const QelUnicodeString& path, const QelUnicodeString& systemId);
    /// A source reading length bytes of text (a document in UTF-8 or with its
    /// own encoding declaration); a null text is an empty one.
    static QelSAXInputSource FromText(const char* text, unsigned long length, const QelUnicodeString& systemId);

    ///@{
    /// 1 for a file source, 0 for a text.
    int IsFile() const;
    /// The path of a file source; empty for a text.
    const QelUnicodeString& GetPath() const;
    /// The text of a text source; null for a file.
    const char* GetText() const;
    /// The length in bytes of the text of a text source; 0 for a file source
    /// or a null text.
    unsigned long GetTextLength() const;
    /// The name of the source in error reports.
    const QelUnicodeString& GetSystemId() const;
    ///@}

private:
    QelSAXInputSource();

    int _isFile;
    QelUnicodeString _path;
    const char* _text;
    unsigned long _textLength;
    QelUnicodeString _systemId;
};

#endif

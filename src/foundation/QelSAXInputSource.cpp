/*
 * Tells QelSAXReader where its document is, a file to open or text in memory, and which system id
 * to put in error reports.
 */
#include <TarvelModel/QelSAXInputSource.h>

QelSAXInputSource::QelSAXInputSource() : _isFile(0), _text(nullptr), _textLength(0)
{
}

QelSAXInputSource QelSAXInputSource::FromFile(const QelUnicodeString& path, const QelUnicodeString& systemId)
{
    QelSAXInputSource source;
    source._isFile = 1;
    source._path = path;
    source._systemId = systemId;
    return source;
}

QelSAXInputSource QelSAXInputSource::FromText(const char* text, unsigned long length, const QelUnicodeString& systemId)
{
    QelSAXInputSource source;
    // Only the pointer is kept, so the caller's bytes must outlive the parse.
    source._text = text;
    // A null text counts as empty, whatever length was given.
    source._textLength = text ? length : 0;
    source._systemId = systemId;
    return source;
}

int QelSAXInputSource::IsFile() const
{
    return _isFile;
}

const QelUnicodeString& QelSAXInputSource::GetPath() const
{
    return _path;
}

const char* QelSAXInputSource::GetText() const
{
    return _text;
}

unsigned long QelSAXInputSource::GetTextLength() const
{
    return _textLength;
}

const QelUnicodeString& QelSAXInputSource::GetSystemId() const
{
    return _systemId;
}

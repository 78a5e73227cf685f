#include <TarvelModel/TarvelXMLStream.h>

#include <TarvelModel/QelString.h>

#include "TarvelStreamText.h"

#include <string>

using namespace TarvelStreamText;

namespace
{

const QelUnicodeString& FileUrlPrefix()
{
    static const QelUnicodeString prefix("file:///");
    return prefix;
}

} // namespace

TarvelXMLStream::TarvelXMLStream(const QelUnicodeString& fileName, int options, int bufferSize)
    : TarvelStreamBuffer(fileName, options, bufferSize)
{
}

TarvelXMLStream::TarvelXMLStream(unsigned int descriptor, int options, int bufferSize)
    : TarvelStreamBuffer(descriptor, options, bufferSize)
{
}

TarvelXMLStream::~TarvelXMLStream() = default;

int TarvelXMLStream::_transformUnicodeStringInXmlString(const QelUnicodeString& text)
{
    const std::string& bytes = text.UTF8();
    TarvelTextString out;
    out.Text.reserve(bytes.size());
    Transform(cXmlValueForm, bytes.data(), bytes.size(), out);
    _workText() = QelUnicodeString(out.Text.data(), static_cast<int>(out.Text.size()));
    return 0;
}

int TarvelXMLStream::AddHeader()
{
    int r = AddStringInBuffer(cXmlUtf8Header);
    if (r == 0)
        r = AddOneComment(usCopyRight);
    return r;
}

int TarvelXMLStream::AddOneComment(const QelUnicodeString& text)
{
    TarvelStreamPieces pieces;
    pieces.Add(cStartXmlComment).Add(text, cXmlCommentForm).Add(cEndXmlComment);
    return _appendPieces(pieces);
}

int TarvelXMLStream::AddXslReference(const QelUnicodeString& styleSheet, int asFileUrl)
{
    TarvelStreamPieces pieces;
    pieces.Add(cStartXmlDirective).Add(cXslFileHeader);
    if (asFileUrl != 0)
        pieces.Add(FileUrlPrefix());
    pieces.Add(styleSheet, cXmlValueForm).Add(cEndAttrValue).Add(cEndXmlDirective);
    return _appendPieces(pieces);
}

int TarvelXMLStream::OpenNode(const QelUnicodeString& elementName)
{
    TarvelStreamPieces pieces;
    return _appendPieces(pieces.Add(cLessThan).Add(elementName, cXmlNameForm));
}

int TarvelXMLStream::StartChildren()
{
    return AddStringInBuffer(cEndXMLNode);
}

int TarvelXMLStream::CloseNode()
{
    return AddStringInBuffer(cEndSimpleXmlNode);
}

int TarvelXMLStream::CloseNode(const QelUnicodeString& elementName)
{
    TarvelStreamPieces pieces;
    return _appendPieces(pieces.Add(cStartEndXmlNode).Add(elementName, cXmlNameForm).Add(cEndXMLNode));
}

int TarvelXMLStream::_addAttribute(const QelUnicodeString& name, const char* value, std::size_t length, int form)
{
    TarvelStreamPieces pieces;
    pieces.Add(cBlank).Add(name, cXmlNameForm).Add(cStartAttrValue).Add(value, length, form).Add(cEndAttrValue);
    return _appendPieces(pieces);
}

int TarvelXMLStream::AddAttribute(const QelUnicodeString& name, unsigned char value)
{
    const QelUnicodeString& tag = value != 0 ? usXmlTrueTag : usXmlFalseTag;
    return _addAttribute(name, tag.UTF8().data(), tag.UTF8().size(), TarvelStreamPiece::cAsIs);
}

int TarvelXMLStream::AddAttribute(const QelUnicodeString& name, int value)
{
    char text[cNumberRoom];
    return _addAttribute(name, text, FormatInt(value, text), TarvelStreamPiece::cAsIs);
}

int TarvelXMLStream::AddAttribute(const QelUnicodeString& name, double value)
{
    char text[cNumberRoom];
    return _addAttribute(name, text, FormatDouble(value, text), TarvelStreamPiece::cAsIs);
}

int TarvelXMLStream::AddAttribute(const QelUnicodeString& name, const QelString& value)
{
    return AddAttribute(name, QelUnicodeString(value));
}

int TarvelXMLStream::AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value)
{
    return _addAttribute(name, value.UTF8().data(), value.UTF8().size(), cXmlValueForm);
}

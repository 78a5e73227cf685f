/*
 * Writes a report as XML text through the buffer of TarvelStreamBuffer. Element and attribute
 * calls ask _placeFor for room; given a place, they write there and commit the length used, else
 * they append the same text through the base class. OpenNode leaves the start tag unfinished, so
 * attributes must come next; then CloseNode() ends an empty element, or StartChildren, the
 * children and CloseNode with the name end a full one. The AddAttribute overloads reduce their
 * value to bytes and meet in _addAttribute.
 */
#include <TarvelModel/TarvelXMLStream.h>

#include <TarvelModel/QelString.h>

#include "QelUtf8.h"
#include "TarvelStreamText.h"

#include <algorithm>
#include <string>

using namespace TarvelStreamText;

namespace
{

// Built at the first call, so it does not depend on the order in which globals of different source
// files are constructed.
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

// The transformed text is left in _workText(), replacing what was there; the returned 0 carries no
// information about it.
int TarvelXMLStream::_transformUnicodeStringInXmlString(const QelUnicodeString& text)
{
    const std::string_view bytes = text.View();
    TarvelTextString out;
    out.Text.reserve(bytes.size());
    Transform(cXmlValueForm, bytes.data(), bytes.size(), out);
    _workText() = QelUnicodeString(out.Text.data(), static_cast<int>(out.Text.size()));
    return 0;
}

int TarvelXMLStream::AddHeader()
{
    int r = AddStringInBuffer(cXmlUtf8Header);
    // The comment is added only after the header went in with result 0; otherwise the header's
    // result is returned.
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
    const std::string_view nameBytes = elementName.View();
    const unsigned long long nameMost = MostBytes(nameBytes.size());
    // The request is an upper bound: the name at its longest after the transform, plus one
    // cNumberRoom for the literal. The second argument is the bound of the largest single piece.
    if (char* const place = _placeFor(nameMost + cNumberRoom, std::max<unsigned long long>(nameMost, cNumberRoom)))
    {
        char* out = PutLiteral(place, "<");   // cLessThan
        out = PutText<cXmlNameForm>(out, nameBytes.data(), nameBytes.size());
        // Commits the bytes really written, which may be far fewer than the bound asked for.
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    TarvelStreamPieces pieces;
    return _appendPieces(pieces.Add(cLessThan).Add(elementName, cXmlNameForm));
}

int TarvelXMLStream::StartChildren()
{
    // The literal repeats cEndXMLNode and its size is given by hand; text, size and constant must
    // change together, or the output would depend on which path ran.
    if (char* const place = _placeFor(2, 2))
    {
        _commitText(static_cast<unsigned int>(PutLiteral(place, ">\n") - place));   // cEndXMLNode
        return 0;
    }
    return AddStringInBuffer(cEndXMLNode);
}

// Ends the start tag that OpenNode left open, so it fits only an element for which StartChildren
// was not called.
int TarvelXMLStream::CloseNode()
{
    if (char* const place = _placeFor(3, 3))
    {
        _commitText(static_cast<unsigned int>(PutLiteral(place, "/>\n") - place));   // cEndSimpleXmlNode
        return 0;
    }
    return AddStringInBuffer(cEndSimpleXmlNode);
}

// The name is not compared with the one given to OpenNode; the caller must pass the same one to
// keep the document well formed.
int TarvelXMLStream::CloseNode(const QelUnicodeString& elementName)
{
    const std::string_view nameBytes = elementName.View();
    const unsigned long long nameMost = MostBytes(nameBytes.size());
    if (char* const place =
            _placeFor(nameMost + 2 * cNumberRoom, std::max<unsigned long long>(nameMost, cNumberRoom)))
    {
        char* out = PutLiteral(place, "</");   // cStartEndXmlNode
        out = PutText<cXmlNameForm>(out, nameBytes.data(), nameBytes.size());
        out = PutLiteral(out, ">\n");   // cEndXMLNode
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    TarvelStreamPieces pieces;
    return _appendPieces(pieces.Add(cStartEndXmlNode).Add(elementName, cXmlNameForm).Add(cEndXMLNode));
}

int TarvelXMLStream::_addAttribute(const QelUnicodeString& name, const char* value, std::size_t length, int form)
{
    // With room for the most the five pieces can take, they are written
    // directly (what _appendPieces would write in one pass); else appended
    // as pieces, each under the append rule.
    const std::string_view nameBytes = name.View();
    const unsigned long long nameMost = MostBytes(nameBytes.size());
    // Text written as it is cannot grow, so its own length is the bound; any other form may
    // lengthen it.
    const unsigned long long valueMost = form == TarvelStreamPiece::cAsIs ? length : MostBytes(length);
    const unsigned long long largest = Largest(nameMost, valueMost, cNumberRoom);
    if (char* const place = _placeFor(nameMost + valueMost + 3 * cNumberRoom, largest))
    {
        char* out = PutLiteral(place, " ");   // cBlank
        out = PutText<cXmlNameForm>(out, nameBytes.data(), nameBytes.size());
        out = PutLiteral(out, "=\"");   // cStartAttrValue
        // The forms the overloads below pass are tested here, with the value form fixed at compile
        // time; any other form is handed over at run time. For name "Id" and value 7 the result is
        // a blank, then Id="7".
        if (form == TarvelStreamPiece::cAsIs)
            out = PutAsIs(out, value, length);
        else if (form == cXmlValueForm)
            out = PutText<cXmlValueForm>(out, value, length);
        else
            out = PutText(out, value, length, form);
        out = PutLiteral(out, "\"");   // cEndAttrValue
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    TarvelStreamPieces pieces;
    pieces.Add(cBlank).Add(name, cXmlNameForm).Add(cStartAttrValue).Add(value, length, form).Add(cEndAttrValue);
    return _appendPieces(pieces);
}

int TarvelXMLStream::AddAttribute(const QelUnicodeString& name, unsigned char value)
{
    // Any nonzero value counts as true, not just 1.
    const QelUnicodeString& tag = value != 0 ? usXmlTrueTag : usXmlFalseTag;
    return _addAttribute(name, tag.View().data(), tag.View().size(), TarvelStreamPiece::cAsIs);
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
    // Valid UTF-8 (every OID) is the text as it is: written without a copy.
    const char* const bytes = value.CastToCharPtr();
    const std::size_t length = static_cast<std::size_t>(value.GetLengthInChar());
    // The null test comes first so that the prefix check never reads through a null pointer. With
    // 5 bytes and a bad one at index 3, the valid prefix is 3, not 5, and the value goes through
    // QelUnicodeString instead.
    if (bytes == nullptr || QelUtf8ValidPrefix(bytes, length) != length)
        return AddAttribute(name, QelUnicodeString(value));
    // Valid UTF-8 can still hold characters such as < or &, so the value form is needed here, not
    // cAsIs.
    return _addAttribute(name, bytes, length, cXmlValueForm);
}

int TarvelXMLStream::AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value)
{
    return _addAttribute(name, value.View().data(), value.View().size(), cXmlValueForm);
}

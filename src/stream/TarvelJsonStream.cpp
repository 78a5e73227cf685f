#include <TarvelModel/TarvelJsonStream.h>

#include <TarvelModel/QelString.h>

#include "TarvelStreamText.h"

#include <cmath>
#include <string>

using namespace TarvelStreamText;

namespace
{

// JSON has no literal for NaN or the infinities: they are written as strings.
const QelUnicodeString& NotANumber()
{
    static const QelUnicodeString text("\"nan\"");
    return text;
}

const QelUnicodeString& PositiveInfinity()
{
    static const QelUnicodeString text("\"inf\"");
    return text;
}

const QelUnicodeString& NegativeInfinity()
{
    static const QelUnicodeString text("\"-inf\"");
    return text;
}

} // namespace

TarvelJsonStream::TarvelJsonStream(const QelUnicodeString& fileName, int options, int bufferSize)
    : TarvelStreamBuffer(fileName, options, bufferSize), SeparatorPending(0)
{
    _setValueMembers();
}

TarvelJsonStream::TarvelJsonStream(unsigned int descriptor, int options, int bufferSize)
    : TarvelStreamBuffer(descriptor, options, bufferSize), SeparatorPending(0)
{
    _setValueMembers();
}

TarvelJsonStream::~TarvelJsonStream() = default;

int TarvelJsonStream::_transformUnicodeStringInJsonString(const QelUnicodeString& text)
{
    const std::string& bytes = text.UTF8();
    TarvelTextString out;
    out.Text.reserve(bytes.size());
    Transform(cJsonStringForm, bytes.data(), bytes.size(), out);
    _workText() = QelUnicodeString(out.Text.data(), static_cast<int>(out.Text.size()));
    return 0;
}

void TarvelJsonStream::_separate(TarvelStreamPieces& pieces, int pending)
{
    // The flag changes before anything is appended, so it is up to date even
    // when an append is refused.
    if (SeparatorPending != 0)
        pieces.Add(usJsonValueSeparator);
    SeparatorPending = pending;
}

void TarvelJsonStream::_addString(TarvelStreamPieces& pieces, const QelUnicodeString& text)
{
    pieces.Add(usQuotationMark).Add(text, cJsonStringForm).Add(usQuotationMark);
}

void TarvelJsonStream::_startMember(TarvelStreamPieces& pieces, const QelUnicodeString& name, int pending)
{
    _separate(pieces, pending);
    _addString(pieces, name);
    pieces.Add(usJsonNameSeparator);
}

void TarvelJsonStream::_addLineBreak(TarvelStreamPieces& pieces)
{
    if ((GetBufferOptions() & cLineBreaks) != 0)
        pieces.Add(usCarriageReturn);
}

int TarvelJsonStream::_appendNumber(TarvelStreamPieces& pieces, double value)
{
    if (std::isnan(value))
        return _appendPieces(pieces.Add(NotANumber()));
    if (std::isinf(value))
        return _appendPieces(pieces.Add(value > 0 ? PositiveInfinity() : NegativeInfinity()));
    char text[cNumberRoom];
    return _appendPieces(pieces.Add(text, FormatDouble(value, text)));
}

int TarvelJsonStream::_appendNumber(TarvelStreamPieces& pieces, int value)
{
    char text[cNumberRoom];
    return _appendPieces(pieces.Add(text, FormatInt(value, text)));
}

int TarvelJsonStream::AddHeader()
{
    SeparatorPending = 0;
    return 0;
}

int TarvelJsonStream::AddEpilog()
{
    SeparatorPending = 0;
    return 0;
}

int TarvelJsonStream::OpenNode(const QelUnicodeString& elementName)
{
    // Nothing is pending inside the new object; its "class" member sets the flag.
    TarvelStreamPieces pieces;
    _separate(pieces, 0);
    int r = _appendPieces(pieces.Add(usJsonBeginObject));
    if (r == 0)
        r = AddAttribute(usClassName, elementName);
    return r;
}

int TarvelJsonStream::StartChildren()
{
    TarvelStreamPieces pieces;
    _separate(pieces, 0);
    pieces.Add(usQuotationMark).Add(usChildListName).Add(usQuotationMark).Add(usJsonNameSeparator);
    _addLineBreak(pieces);
    return _appendPieces(pieces.Add(usJsonBeginArray));
}

int TarvelJsonStream::_closeArray()
{
    SeparatorPending = 1;
    TarvelStreamPieces pieces;
    pieces.Add(usJsonEndArray);
    _addLineBreak(pieces);
    return _appendPieces(pieces);
}

int TarvelJsonStream::CloseChildren()
{
    return _closeArray();
}

int TarvelJsonStream::CloseNode()
{
    SeparatorPending = 1;
    TarvelStreamPieces pieces;
    pieces.Add(usJsonEndObject);
    _addLineBreak(pieces);
    return _appendPieces(pieces);
}

int TarvelJsonStream::CloseNode(const QelUnicodeString&)
{
    SeparatorPending = 1;
    return AddStringInBuffer(usJsonEndObject);
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, unsigned char value)
{
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    return _appendPieces(pieces.Add(value != 0 ? usJsonTrueTag : usJsonFalseTag));
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, int value)
{
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    return _appendNumber(pieces, value);
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, double value)
{
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    return _appendNumber(pieces, value);
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, const QelString& value)
{
    return AddAttribute(name, QelUnicodeString(value));
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value)
{
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    _addString(pieces, value);
    return _appendPieces(pieces);
}

int TarvelJsonStream::StartMultiValue(const QelUnicodeString& name)
{
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 0);
    return _appendPieces(pieces.Add(usJsonBeginArray));
}

int TarvelJsonStream::CloseMultiValue(const QelUnicodeString&)
{
    return _closeArray();
}

int TarvelJsonStream::AddOneValue(unsigned char value)
{
    TarvelStreamPieces pieces;
    _separate(pieces, 1);
    return _appendPieces(pieces.Add(value != 0 ? usJsonTrueTag : usJsonFalseTag));
}

int TarvelJsonStream::AddOneValue(int value)
{
    TarvelStreamPieces pieces;
    _separate(pieces, 1);
    return _appendNumber(pieces, value);
}

int TarvelJsonStream::AddOneValue(double value)
{
    TarvelStreamPieces pieces;
    _separate(pieces, 1);
    return _appendNumber(pieces, value);
}

int TarvelJsonStream::AddOneValue(const QelString& value)
{
    return AddOneValue(QelUnicodeString(value));
}

int TarvelJsonStream::AddOneValue(const QelUnicodeString& value)
{
    TarvelStreamPieces pieces;
    _separate(pieces, 1);
    _addString(pieces, value);
    return _appendPieces(pieces);
}

int TarvelJsonStream::AddOneNullValue()
{
    static const QelUnicodeString null("null");
    TarvelStreamPieces pieces;
    _separate(pieces, 1);
    return _appendPieces(pieces.Add(null));
}

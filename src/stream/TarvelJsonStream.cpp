/*
 * Writes a report as JSON text: nodes become objects, attributes become members, and children and
 * multiple values become arrays. Every value or opening looks at SeparatorPending to decide
 * whether a comma goes first, then sets it for whatever comes next: 1 after something complete, 0
 * after an opening bracket. Most methods first ask _placeFor for room and write straight into the
 * buffer, ending with _commitText; without room they collect the same pieces and hand them to
 * _appendPieces. Both ways must give the same bytes and leave the same flag. Calls have to nest as
 * the JSON does: OpenNode, attributes, StartChildren, the child nodes, CloseChildren, CloseNode.
 */
#include <TarvelModel/TarvelJsonStream.h>

#include <TarvelModel/QelString.h>

#include "QelUtf8.h"
#include "TarvelStreamText.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace TarvelStreamText;

namespace
{

// JSON has no literal for NaN or the infinities: they are written as strings.
const QelUnicodeString& NotANumber()
{
    // The quotation marks belong to the text, because it is appended as it stands and not through
    // _addString. Being local, the static is built at the first call and does not depend on the
    // order of static initialization.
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

// Leaves the converted text in _workText() and always returns 0. The result is built in a separate
// string first, so text may even be the work text itself.
int TarvelJsonStream::_transformUnicodeStringInJsonString(const QelUnicodeString& text)
{
    const std::string_view bytes = text.View();
    TarvelTextString out;
    // The reservation fits a text that needs no escapes; a longer result makes the string grow.
    out.Text.reserve(bytes.size());
    Transform(cJsonStringForm, bytes.data(), bytes.size(), out);
    _workText() = QelUnicodeString(out.Text.data(), static_cast<int>(out.Text.size()));
    return 0;
}

// pending describes the state after the piece about to be written, not the present one. In an
// array, the first value finds 0 and writes no comma but leaves 1; the second finds 1 and writes
// ",".
inline void TarvelJsonStream::_separate(TarvelStreamPieces& pieces, int pending)
{
    // The flag changes before anything is appended, so it is up to date even
    // when an append is refused.
    if (SeparatorPending != 0)
        pieces.Add(usJsonValueSeparator);
    SeparatorPending = pending;
}

// Only the content takes the JSON string form. The marks around it are added plain, otherwise they
// would be escaped too.
inline void TarvelJsonStream::_addString(TarvelStreamPieces& pieces, const QelUnicodeString& text)
{
    pieces.Add(usQuotationMark).Add(text, cJsonStringForm).Add(usQuotationMark);
}

// Callers pass 1 when a complete value follows, and 0 when the value is an array whose first item
// must not get a comma.
inline void TarvelJsonStream::_startMember(TarvelStreamPieces& pieces, const QelUnicodeString& name, int pending)
{
    _separate(pieces, pending);
    _addString(pieces, name);
    pieces.Add(usJsonNameSeparator);
}

inline void TarvelJsonStream::_addLineBreak(TarvelStreamPieces& pieces)
{
    if ((GetBufferOptions() & cLineBreaks) != 0)
        pieces.Add(usCarriageReturn);
}

namespace
{

// What _startMember appends, written directly at out: the separator when
// one is pending, the name as a JSON string and ":"; the flag then becomes
// pending. out has room for the most these pieces can take.
inline char* PutMember(char* out, std::string_view name, int& separatorPending, int pending)
{
    // The constants are written as literals of the same texts.
    if (separatorPending != 0)
        out = PutLiteral(out, ",");   // usJsonValueSeparator
    // The old flag has to be used above before it is overwritten here.
    separatorPending = pending;
    out = PutLiteral(out, "\"");   // usQuotationMark
    out = PutText<cJsonStringForm>(out, name.data(), name.size());
    return PutLiteral(out, "\":");   // usQuotationMark, usJsonNameSeparator
}

} // namespace

// NaN must be caught before the sign test, since it compares false with everything and would come
// out as "-inf".
int TarvelJsonStream::_appendNumber(TarvelStreamPieces& pieces, double value)
{
    if (std::isnan(value))
        return _appendPieces(pieces.Add(NotANumber()));
    if (std::isinf(value))
        return _appendPieces(pieces.Add(value > 0 ? PositiveInfinity() : NegativeInfinity()));
    // The digits live in this frame, so the pieces have to be appended before the method returns.
    char text[cNumberRoom];
    return _appendPieces(pieces.Add(text, FormatDouble(value, text)));
}

int TarvelJsonStream::_appendNumber(TarvelStreamPieces& pieces, int value)
{
    char text[cNumberRoom];
    return _appendPieces(pieces.Add(text, FormatInt(value, text)));
}

// Writes no text; clearing the flag keeps a comma left from earlier output away from the start of
// the document.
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
    // This very writer writes the object's start and its "class" member in
    // one step, as the two steps below would write them; a derived writer
    // gets the member through its AddAttribute.
    const std::string_view nameBytes = elementName.View();
    const unsigned long long nameMost = MostBytes(nameBytes.size());
    if (_exactWriter() == 2)
    {
        // The first argument is the room for everything together, the second the largest single
        // piece. A null answer means nothing has been written or changed yet, so the steps below
        // can start afresh.
        if (char* const place =
                _placeFor(nameMost + 8 * cNumberRoom, std::max<unsigned long long>(nameMost, cNumberRoom)))
        {
            char* out = place;
            if (SeparatorPending != 0)
                out = PutLiteral(out, ",");   // usJsonValueSeparator
            out = PutLiteral(out, "{\"class\":\"");   // usJsonBeginObject, then the member usClassName
            out = PutText<cJsonStringForm>(out, nameBytes.data(), nameBytes.size());
            out = PutLiteral(out, "\"");   // usQuotationMark
            // The "class" member is complete, so the next attribute needs a comma: a node "Set"
            // with an integer n of 5 gives {"class":"Set","n":5.
            SeparatorPending = 1;
            _commitText(static_cast<unsigned int>(out - place));
            return 0;
        }
    }
    int r;
    if (char* const place = _placeFor(2 * cNumberRoom, cNumberRoom))
    {
        char* out = place;
        if (SeparatorPending != 0)
            out = PutLiteral(out, ",");   // usJsonValueSeparator
        // Right after "{" no comma may follow; AddAttribute below finds 0 here and sets the flag
        // to 1 itself.
        SeparatorPending = 0;
        out = PutLiteral(out, "{");   // usJsonBeginObject
        _commitText(static_cast<unsigned int>(out - place));
        r = 0;
    }
    else
    {
        TarvelStreamPieces pieces;
        _separate(pieces, 0);
        r = _appendPieces(pieces.Add(usJsonBeginObject));
    }
    // The member is written only when the brace was accepted, so a refused start is not followed
    // by a stray "class".
    if (r == 0)
        r = AddAttribute(usClassName, elementName);
    return r;
}

// Separates the list from the attributes before it, then clears the flag for the first child.
// After {"class":"Set" this appends ,"children":[ and the child's own "{" follows without a comma.
int TarvelJsonStream::StartChildren()
{
    if (char* const place = _placeFor(8 * cNumberRoom, cNumberRoom))
    {
        char* out = place;
        if (SeparatorPending != 0)
            out = PutLiteral(out, ",");   // usJsonValueSeparator
        SeparatorPending = 0;
        out = PutLiteral(out, "\"children\":");   // usQuotationMark, usChildListName, usQuotationMark, usJsonNameSeparator
        if ((GetBufferOptions() & cLineBreaks) != 0)
            out = PutLiteral(out, "\r");   // usCarriageReturn
        out = PutLiteral(out, "[");   // usJsonBeginArray
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    TarvelStreamPieces pieces;
    _separate(pieces, 0);
    pieces.Add(usQuotationMark).Add(usChildListName).Add(usQuotationMark).Add(usJsonNameSeparator);
    _addLineBreak(pieces);
    return _appendPieces(pieces.Add(usJsonBeginArray));
}

// No comma is written before the bracket, even when one is pending, since JSON allows none there.
// The flag becomes 1 even for an empty array or object, because the closed whole is itself a value
// that the next one must be separated from.
int TarvelJsonStream::_closeWith(const QelUnicodeString& end)
{
    SeparatorPending = 1;
    if (char* const place = _placeFor(2 * cNumberRoom, cNumberRoom))
    {
        // end is one character, "}" or "]".
        char* out = place;
        *out++ = end.View()[0];
        // With line breaks on, "]" and the carriage return make 2 bytes to commit; otherwise it is
        // 1.
        if ((GetBufferOptions() & cLineBreaks) != 0)
            *out++ = '\r';   // usCarriageReturn
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    return _appendClosing(end);
}

// Leaves the flag alone, as _closeWith has already set it.
int TarvelJsonStream::_appendClosing(const QelUnicodeString& end)
{
    TarvelStreamPieces pieces;
    pieces.Add(end);
    _addLineBreak(pieces);
    return _appendPieces(pieces);
}

int TarvelJsonStream::_closeArray()
{
    return _closeWith(usJsonEndArray);
}

int TarvelJsonStream::CloseChildren()
{
    return _closeArray();
}

int TarvelJsonStream::CloseNode()
{
    return _closeWith(usJsonEndObject);
}

// The name is not needed, as a JSON object ends without one. This form writes the brace alone,
// without the line break that CloseNode() adds when the option is set.
int TarvelJsonStream::CloseNode(const QelUnicodeString&)
{
    SeparatorPending = 1;
    if (char* const place = _placeFor(cNumberRoom, cNumberRoom))
    {
        _commitText(static_cast<unsigned int>(PutLiteral(place, "}") - place));   // usJsonEndObject
        return 0;
    }
    return AddStringInBuffer(usJsonEndObject);
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, unsigned char value)
{
    // With room for the most the pieces can take, they are written directly
    // (what _appendPieces would write in one pass); else appended as pieces.
    const std::string_view nameBytes = name.View();
    const unsigned long long nameMost = MostBytes(nameBytes.size());
    // The name is counted at its greatest possible length; the number rooms added to it cover the
    // comma, the marks, the colon and the value.
    if (char* const place = _placeFor(nameMost + 5 * cNumberRoom, std::max<unsigned long long>(nameMost, cNumberRoom)))
    {
        char* out = PutMember(place, nameBytes, SeparatorPending, 1);
        out = PutAsIs(out, value != 0 ? usJsonTrueTag : usJsonFalseTag);
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    return _appendPieces(pieces.Add(value != 0 ? usJsonTrueTag : usJsonFalseTag));
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, int value)
{
    const std::string_view nameBytes = name.View();
    const unsigned long long nameMost = MostBytes(nameBytes.size());
    if (char* const place = _placeFor(nameMost + 5 * cNumberRoom, std::max<unsigned long long>(nameMost, cNumberRoom)))
    {
        char* out = PutMember(place, nameBytes, SeparatorPending, 1);
        // FormatInt writes at out and returns the length, which moves out past the digits: for 42
        // it advances by 2.
        out += FormatInt(value, out);
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    return _appendNumber(pieces, value);
}

// Goes through the pieces in every case, so that _appendNumber can put the quoted texts in place
// of NaN and the infinities.
int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, double value)
{
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    return _appendNumber(pieces, value);
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, const QelString& value)
{
    // Valid UTF-8 (every OID) is the text as it is: written without a copy.
    const char* const bytes = value.CastToCharPtr();
    const std::size_t length = static_cast<std::size_t>(value.GetLengthInChar());
    // A valid prefix shorter than the whole means a malformed byte somewhere. Such a text, like a
    // null pointer, takes the way through QelUnicodeString instead of being written directly.
    if (bytes == nullptr || QelUtf8ValidPrefix(bytes, length) != length)
        return AddAttribute(name, QelUnicodeString(value));
    return _addStringMember(name, bytes, length);
}

int TarvelJsonStream::AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value)
{
    return _addStringMember(name, value.View().data(), value.View().size());
}

// Shared end of both string overloads. value needs no terminating zero, since its length is given;
// name and value are each counted at their greatest length, because either may need escapes.
int TarvelJsonStream::_addStringMember(const QelUnicodeString& name, const char* value, std::size_t length)
{
    const std::string_view nameBytes = name.View();
    const unsigned long long nameMost = MostBytes(nameBytes.size());
    const unsigned long long valueMost = MostBytes(length);
    if (char* const place = _placeFor(nameMost + valueMost + 6 * cNumberRoom,
                                      Largest(nameMost, valueMost, cNumberRoom)))
    {
        char* out = PutMember(place, nameBytes, SeparatorPending, 1);
        out = PutLiteral(out, "\"");   // usQuotationMark
        out = PutText<cJsonStringForm>(out, value, length);
        out = PutLiteral(out, "\"");   // usQuotationMark
        _commitText(static_cast<unsigned int>(out - place));
        return 0;
    }
    TarvelStreamPieces pieces;
    _startMember(pieces, name, 1);
    pieces.Add(usQuotationMark).Add(value, length, cJsonStringForm).Add(usQuotationMark);
    return _appendPieces(pieces);
}

// Passes 0 so that the first item follows "[" directly. For the values 1 and 2 under the name v,
// the calls up to CloseMultiValue give "v":[1,2] and leave the flag at 1.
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

// Items of an array have no name, so only the comma is settled before the value. The call belongs
// between StartMultiValue and CloseMultiValue.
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

// The null is unquoted, unlike a string of that text, and counts as a full item: 1, nothing, 3
// becomes [1,null,3], so later values keep their positions.
int TarvelJsonStream::AddOneNullValue()
{
    static const QelUnicodeString null("null");
    TarvelStreamPieces pieces;
    _separate(pieces, 1);
    return _appendPieces(pieces.Add(null));
}

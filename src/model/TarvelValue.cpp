/*
 * Holds one value at a time in _storage, with _type telling its kind and so which member may be
 * read. Setters switch kinds through _changeKind, and getters answer only for the exact kind held.
 * Texts, binaries, dates and catalog pairs are owned and deleted on release, while a node is only
 * pointed at. ToString and SetValueFromString convert to and from text, helped by the static
 * functions for bytes and dates. A kind can be set while nothing is held, so a pointer must be
 * tested for null before it is followed.
 */
#include <TarvelModel/TarvelValue.h>

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelPath.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "TarvelReportDate.h"
#include "TarvelStreamText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

// The key of a message-catalog value with the text it translated to when it
// was stored.
struct TarvelValue::TarvelNlsPair
{
    QelString key;
    QelUnicodeString text;
};

namespace
{

// _type holds one of these, or 0 for no value. kTimeStamp and kObject have no setter here and give
// an empty text in ToString.
const int kBoolean = 1;
const int kInteger = 2;
const int kFloat = 4;
const int kString = 8;
const int kBinary = 16;
const int kDate = 32;
const int kTimeStamp = 64;
const int kFileName = 128;
const int kFolderPath = 256;
const int kObject = 512;
const int kNlsString = 1024;
const int kNode = 2048;

const char* const kDateFormat = "%Y.%m.%d %H:%M:%S";

// Owned objects are made without letting an allocation failure escape: the
// setters turn a null into 0x80004005.
template <class T>
T* NewCopy(const T& source)
{
    // nothrow covers only the memory of the object itself; the copy constructor may still throw
    // while copying its content, and the catch turns that into null as well.
    try
    {
        return new (std::nothrow) T(source);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Walks a text one character (code point) at a time. Only ASCII characters
// matter to the binary and date readers; any other character is handed out
// as a byte that no reader accepts, so that positions count characters as
// the text does.
class CharacterCursor
{
public:
    // Keeps pointers into the text instead of a copy, so the text must outlive the cursor and stay
    // unchanged.
    explicit CharacterCursor(const QelUnicodeString& text)
        : _bytes(text.View().data()), _end(text.View().data() + text.View().size())
    {
    }

    bool AtEnd() const { return _bytes >= _end; }

    // Does not test for the end: the caller asks AtEnd first or knows how many characters remain.
    char Next()
    {
        const unsigned char lead = static_cast<unsigned char>(*_bytes++);
        if (lead < 0x80)
            return static_cast<char>(lead);
        // UTF-8 continuation bytes have the form 10xxxxxx. For the two bytes C3 A9 the lead is
        // taken above and A9 skipped here, so one character gives one '\x01'.
        while (_bytes < _end && (static_cast<unsigned char>(*_bytes) & 0xC0) == 0x80)
            ++_bytes;
        return '\x01';
    }

private:
    const char* _bytes;
    const char* _end;
};

// True when the decimal number at the start of text (after white space and
// a sign, as "%d" reads it) lies outside the 32-bit range, which "%d" would
// read as some other number.
int IsOutOfIntegerRange(const QelUnicodeString& text)
{
    const char* c = text.CastToCharPtr();
    while (*c == ' ' || (*c >= '\t' && *c <= '\r'))
        ++c;
    const int negative = *c == '-';
    if (*c == '-' || *c == '+')
        ++c;
    long long number = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
    {
        // Leaving as soon as the limit is passed keeps number small, so a very long run of digits
        // cannot overflow it.
        number = number * 10 + (*c - '0');
        if (number > 2147483648LL)
            return 1;
    }
    // 2147483648 gets through the loop because it is the magnitude of the lowest int:
    // "-2147483648" is accepted here, "2147483648" refused.
    return negative ? 0 : number > 2147483647LL;
}

// True when number, read from text, is an infinity that the text does not
// spell out ("inf", "infinity"): a decimal number too large for a double,
// which "%le" would read with undefined result. Infinities written by the
// text form itself read back.
int IsOutOfDoubleRange(const QelUnicodeString& text, double number)
{
    if (!std::isinf(number))
        return 0;
    const char* c = text.CastToCharPtr();
    while (*c == ' ' || (*c >= '\t' && *c <= '\r'))
        ++c;
    if (*c == '-' || *c == '+')
        ++c;
    // With an infinite number, "1e999" starts with a digit and is refused, while "-inf" has its
    // sign skipped and passes. A text that ends early stops the comparison at its null character.
    return !((c[0] == 'i' || c[0] == 'I') && (c[1] == 'n' || c[1] == 'N') && (c[2] == 'f' || c[2] == 'F'));
}

}  // namespace

TarvelValue::TarvelValue(const TarvelValue& source) : _type(source._type)
{
    // Zeroed first, so that a failed copy below leaves a null pointer: the new value then has the
    // kind of source but holds nothing.
    std::memset(&_storage, 0, sizeof(_storage));
    switch (_type)
    {
    case kBoolean:
    case kInteger:
        _storage.number = source._storage.number;
        break;
    case kFloat:
        _storage.real = source._storage.real;
        break;
    case kNode:
        _storage.node = source._storage.node;
        break;
    case kString:
    case kFileName:
    case kFolderPath:
        if (source._storage.text)
            _storage.text = NewCopy(*source._storage.text);
        break;
    case kBinary:
        if (source._storage.bytes)
        {
            _storage.bytes = NewCopy(*source._storage.bytes);
            // A different length means that the bytes could not be copied. They are dropped, so
            // that no partial binary passes for the source's.
            if (_storage.bytes && _storage.bytes->getLength() != source._storage.bytes->getLength())
            {
                delete _storage.bytes;
                _storage.bytes = nullptr;
            }
        }
        break;
    case kDate:
        if (source._storage.time)
            _storage.time = NewCopy(*source._storage.time);
        break;
    case kNlsString:
        if (source._storage.nls)
            _storage.nls = NewCopy(*source._storage.nls);
        break;
    default:
        break;
    }
}

TarvelValue& TarvelValue::operator=(const TarvelValue& source)
{
    // Needed because _holdNothing and the setters would otherwise work on the very content they
    // read from. The cases below ignore the setters' results: where a setter cannot make its copy,
    // the destination keeps its old kind and content.
    if (this == &source)
        return *this;
    // A source that holds nothing of its kind gives a destination of that
    // kind holding nothing, rather than an empty object or today's date.
    switch (source._type)
    {
    case kBoolean:
    {
        unsigned char flag = 0;
        source.GetValue(flag);
        SetValue(flag);
        break;
    }
    case kInteger:
    {
        int number = 0;
        source.GetValue(number);
        SetValue(number);
        break;
    }
    case kFloat:
    {
        double number = 0.0;
        source.GetValue(number);
        SetValue(number);
        break;
    }
    case kNode:
    {
        TarvelNode* node = nullptr;
        source.GetValue(node);
        SetValue(node);
        break;
    }
    case kString:
        if (source._storage.text)
            SetValue(*source._storage.text);
        else
            _holdNothing(kString);
        break;
    case kFileName:
        if (source._storage.text)
            SetFileName(*source._storage.text);
        else
            _holdNothing(kFileName);
        break;
    case kFolderPath:
        if (source._storage.text)
            SetDirectoryPath(*source._storage.text);
        else
            _holdNothing(kFolderPath);
        break;
    case kBinary:
        if (source._storage.bytes)
            SetValue(*source._storage.bytes);
        else
            _holdNothing(kBinary);
        break;
    case kDate:
        if (source._storage.time)
            SetValue(*source._storage.time);
        else
            _holdNothing(kDate);
        break;
    case kNlsString:
        // Only the key is passed on, so the text is computed again from it, whereas the copy
        // constructor copies the stored text. The two can differ if the catalog answers
        // differently by then.
        if (source._storage.nls)
            SetNlsValue(source._storage.nls->key);
        else
            _holdNothing(kNlsString);
        break;
    default:
        _holdNothing(source._type);
        break;
    }
    return *this;
}

long TarvelValue::UnSetValue()
{
    _releaseCurrentValue();
    return QEL_S_OK;
}

void TarvelValue::_releaseCurrentValue()
{
    // Only the kinds that own an object delete it; numbers and node pointers are simply wiped.
    // Deleting null is harmless, so a kind that holds nothing needs no test.
    switch (_type)
    {
    case kString:
    case kFileName:
    case kFolderPath:
        delete _storage.text;
        break;
    case kBinary:
        delete _storage.bytes;
        break;
    case kDate:
        delete _storage.time;
        break;
    case kNlsString:
        delete _storage.nls;
        break;
    default:
        break;
    }
    // The setters decide by a null pointer whether an object can be reused, so the freed pointer
    // must not stay behind.
    std::memset(&_storage, 0, sizeof(_storage));
    _type = 0;
}

void TarvelValue::_holdNothing(int kind)
{
    // Releases even when the kind stays the same, unlike _changeKind, since the old content has to
    // go in either case.
    _releaseCurrentValue();
    _type = kind;
}

void TarvelValue::_changeKind(int kind)
{
    // For an unchanged kind the storage is left alone. A setter that stores a new pointer after
    // this call must therefore have found the old one null, or the old object would leak.
    if (_type != kind)
    {
        _releaseCurrentValue();
        _type = kind;
    }
}

void TarvelValue::_takeOver(TarvelValue& source)
{
    if (this == &source)
        return;
    if (_type != 0)
        _releaseCurrentValue();
    // The pointers change owner without a copy, so this cannot fail. Source is wiped afterwards
    // because two values holding one pointer would both delete it.
    _storage = source._storage;
    _type = source._type;
    std::memset(&source._storage, 0, sizeof(source._storage));
    source._type = 0;
}

// ---------------------------------------------------------------- setters

long TarvelValue::SetValue(unsigned char flag)
{
    _changeKind(kBoolean);
    _storage.number = flag ? 1 : 0;
    return QEL_S_OK;
}

long TarvelValue::SetValue(int number)
{
    _changeKind(kInteger);
    _storage.number = number;
    return QEL_S_OK;
}

long TarvelValue::SetValue(double number)
{
    _changeKind(kFloat);
    _storage.real = number;
    return QEL_S_OK;
}

long TarvelValue::SetValue(TarvelNode* node)
{
    _changeKind(kNode);
    // The node is not owned: releasing this value leaves it alone, and nothing here notices when
    // it is deleted elsewhere.
    _storage.node = node;
    return QEL_S_OK;
}

long TarvelValue::_storeText(int kind, const QelUnicodeString& text)
{
    // Reuse needs the same kind: going from a string to a file name makes a new text although both
    // use the same member.
    if (_type == kind && _storage.text)
    {
        *_storage.text = text;
        return QEL_S_OK;
    }
    // Made before the old content goes, so that a value that cannot have
    // its new text keeps what it held.
    QelUnicodeString* made = NewCopy(text);
    if (!made)
        return QEL_E_FAIL;
    _changeKind(kind);
    _storage.text = made;
    return QEL_S_OK;
}

long TarvelValue::SetValue(const QelUnicodeString& text)
{
    return _storeText(kString, text);
}

long TarvelValue::SetFileName(const QelUnicodeString& path)
{
    return _storeText(kFileName, path);
}

long TarvelValue::SetDirectoryPath(const QelUnicodeString& path)
{
    return _storeText(kFolderPath, path);
}

long TarvelValue::SetValue(const QelBinary& bytes)
{
    if (_type == kBinary && _storage.bytes)
    {
        // Skips the assignment when the caller passes the binary that is already held.
        if (_storage.bytes != &bytes)
            *_storage.bytes = bytes;
        // The copy of a binary cannot report a failed allocation other than
        // by its length (the held bytes are then unchanged).
        return _storage.bytes->getLength() == bytes.getLength() ? QEL_S_OK : QEL_E_FAIL;
    }
    QelBinary* made = NewCopy(bytes);
    if (made && made->getLength() != bytes.getLength())
    {
        delete made;
        made = nullptr;
    }
    if (!made)
        return QEL_E_FAIL;
    _changeKind(kBinary);
    _storage.bytes = made;
    return QEL_S_OK;
}

long TarvelValue::SetValue(const QelTime& time)
{
    // Only dates whose text form reads back (four-digit years in UTC).
    if (!TarvelIsReportableDate(time))
        return QEL_E_INVALIDARG;
    return _storeTime(time);
}

long TarvelValue::_storeTime(const QelTime& time)
{
    if (_type == kDate && _storage.time)
    {
        *_storage.time = time;
        return QEL_S_OK;
    }
    QelTime* made = NewCopy(time);
    if (!made)
        return QEL_E_FAIL;
    _changeKind(kDate);
    _storage.time = made;
    return QEL_S_OK;
}

long TarvelValue::SetNlsValue(const QelString& key)
{
    QelString stripped(key);
    stripped.Strip(3, ' ');
    QelUnicodeString text;
    // The result is only handed back at the end: when the translation fails, the key and whatever
    // text came out are stored all the same. A caller that gets an error therefore cannot assume
    // that the value is unchanged.
    const long result = TarvelBasicNode::ComputeNlsNameFromKey(QelUnicodeString(stripped), text);
    if (_type != kNlsString || !_storage.nls)
    {
        // Made before _changeKind releases the old content, so that a lack of memory leaves the
        // value as it was.
        TarvelNlsPair* made = NewCopy(TarvelNlsPair());
        if (!made)
            return QEL_E_FAIL;
        _changeKind(kNlsString);
        _storage.nls = made;
    }
    _storage.nls->key = stripped;
    _storage.nls->text = text;
    return result;
}

long TarvelValue::SetNlsValueFromString(const QelUnicodeString& key)
{
    return SetNlsValue(key.ConvertToChar());
}

// The text readers convert first and change the value only once the text has
// been read: a refused text leaves the value as it was, kind included.

long TarvelValue::SetBooleanString(const QelUnicodeString& text)
{
    int flag = 0;
    if (text == TarvelStreamBuffer::usXmlTrueTag)
        flag = 1;
    else if (!(text == TarvelStreamBuffer::usXmlFalseTag))
        return QEL_E_INVALIDARG;
    _changeKind(kBoolean);
    _storage.number = flag;
    return QEL_S_OK;
}

long TarvelValue::SetIntegerFromString(const QelUnicodeString& text)
{
    int number = 0;
    // The range is tested on the text, because after the conversion an overflowed number could no
    // longer be told from a real one.
    if (IsOutOfIntegerRange(text) || !text.ConvertToNum(&number, "%d"))
        return QEL_E_INVALIDARG;
    _changeKind(kInteger);
    _storage.number = number;
    return QEL_S_OK;
}

long TarvelValue::SetDoubleFromString(const QelUnicodeString& text)
{
    double number = 0.0;
    // Converts first, the other way round from integers, because the range test needs the
    // resulting number to see whether it is infinite.
    if (!text.ConvertToNum(&number, "%le") || IsOutOfDoubleRange(text, number))
        return QEL_E_INVALIDARG;
    _changeKind(kFloat);
    _storage.real = number;
    return QEL_S_OK;
}

long TarvelValue::SetBinaryFromString(const QelUnicodeString& text)
{
    const int length = text.GetLengthInChar();
    // An odd length leaves a last character without its partner.
    if (length == 0 || length % 2 != 0)
        return QEL_E_INVALIDARG;
    // Two characters make one byte: "4A6F" has length 4 and is read as the pairs "4A" and "6F".
    const int count = length / 2;
    QelBinary bytes;
    if (bytes.Resize(count) < 0)
        return QEL_E_FAIL;
    unsigned char* target = bytes.getArray();
    if (!target)
        return QEL_E_FAIL;
    CharacterCursor cursor(text);
    for (int i = 0; i < count; ++i)
    {
        char pair[2];
        pair[0] = cursor.Next();
        pair[1] = cursor.AtEnd() ? '\0' : cursor.Next();
        // The first bad pair ends the reading. Only the local binary has been written so far, so
        // the held value is untouched.
        if (TarvelBasicNode::DecodeBinaryCharacter(pair, target[i]) != 0)
            return QEL_E_INVALIDARG;
    }
    return SetValue(bytes);
}

long TarvelValue::SetDateFromString(const QelUnicodeString& text)
{
    // Decoded into a time of its own: a text that does not decode leaves
    // the held date whole.
    QelTime time;
    if (DecodeDate(text, time) != 0)
        return QEL_E_FAIL;
    // Goes past the year check of SetValue: DecodeDate has refused years below 1000 and reads the
    // year from four characters, so it cannot exceed 9999.
    return _storeTime(time);
}

long TarvelValue::SetValueFromString(int kind, const QelUnicodeString& text)
{
    // Only the low 16 bits choose the kind: 0x10002 is read as 2, an integer. Kinds without a text
    // reader, nodes among them, answer QEL_S_FALSE and change nothing.
    switch (kind & 0xFFFF)
    {
    case kBoolean:
        return SetBooleanString(text);
    case kInteger:
        return SetIntegerFromString(text);
    case kFloat:
        return SetDoubleFromString(text);
    case kString:
        return SetValue(text);
    case kBinary:
        return SetBinaryFromString(text);
    case kDate:
        return SetDateFromString(text);
    case kFileName:
        return SetFileName(text);
    case kFolderPath:
        return SetDirectoryPath(text);
    case kNlsString:
        return SetNlsValueFromString(text);
    default:
        return QEL_S_FALSE;
    }
}

// ---------------------------------------------------------------- getters

long TarvelValue::GetValue(unsigned char& flag) const
{
    // Kinds are not converted into each other: an integer is not readable as a flag or a double.
    // On a mismatch the flag, int and double getters leave the argument as it was, while the other
    // getters reset it before they test the kind.
    if (_type != kBoolean)
        return QEL_E_FAIL;
    flag = _storage.number ? 1 : 0;
    return QEL_S_OK;
}

long TarvelValue::GetValue(int& number) const
{
    if (_type != kInteger)
        return QEL_E_FAIL;
    number = _storage.number;
    return QEL_S_OK;
}

long TarvelValue::GetValue(double& number) const
{
    if (_type != kFloat)
        return QEL_E_FAIL;
    number = _storage.real;
    return QEL_S_OK;
}

long TarvelValue::GetValue(TarvelNode*& node) const
{
    node = nullptr;
    if (_type != kNode)
        return QEL_E_FAIL;
    node = _storage.node;
    return QEL_S_OK;
}

long TarvelValue::GetValue(QelBinary& bytes) const
{
    bytes = QelBinary();
    if (_type != kBinary)
        return QEL_E_FAIL;
    // Right kind but nothing held: QEL_S_FALSE tells this from a binary of length zero. The text
    // getters make no such difference and answer QEL_S_OK with an empty text.
    if (!_storage.bytes)
        return QEL_S_FALSE;
    bytes = *_storage.bytes;
    return QEL_S_OK;
}

long TarvelValue::GetValue(QelTime& time) const
{
    // On failure the caller is left with the current time, which looks like a real date, so the
    // result has to be tested.
    time = QelTime::GetCurrentLocalTime();
    if (_type != kDate)
        return QEL_E_FAIL;
    if (!_storage.time)
        return QEL_S_FALSE;
    time = *_storage.time;
    return QEL_S_OK;
}

namespace
{

long GetText(int type, int wanted, const QelUnicodeString* held, QelUnicodeString& text)
{
    // Emptied before the kind is tested, so that a caller never sees old text after a failure.
    // held has a meaning only when type equals wanted and must not be read earlier.
    text.Resize(0, ' ', 1);
    if (type != wanted)
        return QEL_E_FAIL;
    if (held)
        text = *held;
    return QEL_S_OK;
}

}  // namespace

long TarvelValue::GetValue(QelUnicodeString& text) const
{
    return GetText(_type, kString, _storage.text, text);
}

long TarvelValue::GetFileName(QelUnicodeString& path) const
{
    return GetText(_type, kFileName, _storage.text, path);
}

long TarvelValue::GetDirectoryPath(QelUnicodeString& path) const
{
    return GetText(_type, kFolderPath, _storage.text, path);
}

long TarvelValue::GetNlsValue(QelString& key, QelUnicodeString& text) const
{
    key.Resize(0, ' ', 1);
    text.Resize(0, ' ', 1);
    if (_type != kNlsString)
        return QEL_E_FAIL;
    // Gives the text stored when the key was set; the catalog is not asked again.
    if (_storage.nls)
    {
        key = _storage.nls->key;
        text = _storage.nls->text;
    }
    return QEL_S_OK;
}

long TarvelValue::GetNlsValue(QelUnicodeString& text) const
{
    text.Resize(0, ' ', 1);
    if (_type != kNlsString)
        return QEL_E_FAIL;
    if (_storage.nls)
        text = _storage.nls->text;
    return QEL_S_OK;
}

// ---------------------------------------------------------------- text form

QelUnicodeString TarvelValue::ToString() const
{
    // Stays empty for a value without a kind and for an owned kind that holds nothing, so the text
    // alone does not tell these from an empty string.
    QelUnicodeString text;
    switch (_type)
    {
    case kBoolean:
        text = _storage.number ? TarvelStreamBuffer::usXmlTrueTag : TarvelStreamBuffer::usXmlFalseTag;
        break;
    case kInteger:
    case kFloat:
    {
        // The "%d" and "%g" texts, formatted without printf (and so without
        // a locale switch or a format string): saving writes one per value.
        char digits[TarvelStreamText::cNumberRoom];
        const unsigned int length = _type == kInteger ? TarvelStreamText::FormatInt(_storage.number, digits)
                                                      : TarvelStreamText::FormatDouble(_storage.real, digits);
        text.BuildFromUTF8(digits, static_cast<int>(length));
        break;
    }
    case kString:
    case kFileName:
    case kFolderPath:
        if (_storage.text)
            text = *_storage.text;
        break;
    case kBinary:
        if (_storage.bytes)
            EncodeBinaryString(*_storage.bytes, text);
        break;
    case kDate:
        // Written in the zone that DecodeDate reads in; using local time on one side only would
        // shift the date on a round trip.
        if (_storage.time)
            text = _storage.time->ConvertToString(kDateFormat, kReportZone);
        break;
    case kNlsString:
        // Writes the key and not the translation, because SetNlsValueFromString expects a key and
        // computes the text from it.
        if (_storage.nls)
            text = QelUnicodeString(_storage.nls->key);
        break;
    case kNode:
        if (_storage.node)
        {
            // -1 is what gets written if the node does not supply an id. The id is one-way:
            // SetValueFromString has no case that turns it back into a node.
            int id = -1;
            _storage.node->GetInstanceId(id);
            text.BuildFromNum(id, "%d");
        }
        break;
    case kTimeStamp:
    case kObject:
    default:
        break;
    }
    return text;
}

// ---------------------------------------------------------------- statics

int TarvelValue::EncodeBinaryString(const QelBinary& bytes, QelUnicodeString& text)
{
    text.Resize(0, ' ', 1);
    const int length = bytes.getLength();
    const unsigned char* data = bytes.getArray();
    if (length <= 0 || !data)
        return 0;
    std::string digits;
    try
    {
        // Widened before doubling, since twice a large int length would overflow an int.
        digits.resize(static_cast<size_t>(length) * 2);
    }
    catch (...)
    {
        return 0;
    }
    // Byte i fills positions 2i and 2i + 1, so byte 3 goes to positions 6 and 7.
    for (int i = 0; i < length; ++i)
        TarvelBasicNode::EncodeBinaryCharacter(data[i], &digits[static_cast<size_t>(i) * 2]);
    text.BuildFromUTF8(digits.data(), static_cast<int>(digits.size()));
    return 0;
}

int TarvelValue::DecodeBinaryString(const QelUnicodeString& text, QelBinary& bytes)
{
    bytes = QelBinary();
    QelUnicodeString work(text);
    // More lenient than SetBinaryFromString: spaces are stripped, letters are raised to upper
    // case, and an empty text is a valid empty binary.
    work.Strip(3, ' ');
    work.ToUpper();
    const int length = work.GetLengthInChar();
    if (length == 0)
        return 0;
    // An odd last character is ignored: length 5 gives 2 bytes.
    const int count = length / 2;
    if (bytes.Resize(count) < 0)
        return 1;
    if (count == 0)
        return 0;
    unsigned char* decoded = new (std::nothrow) unsigned char[count];
    if (!decoded)
        return 1;
    std::memset(decoded, 0, static_cast<size_t>(count));
    int failures = 0;
    CharacterCursor cursor(work);
    for (int i = 0; i < count; ++i)
    {
        char pair[2];
        // No end test is needed, because count pairs never take more than length characters.
        pair[0] = cursor.Next();
        pair[1] = cursor.Next();
        if (TarvelBasicNode::DecodeBinaryCharacter(pair, decoded[i]) != 0)
            ++failures;
    }
    // One bad pair keeps the decoded bytes from being copied at all. The result counts bad pairs,
    // but 1 can also mean a lack of memory, so callers should only test for nonzero.
    if (failures == 0)
        bytes.CopyFromBuffer(decoded, 0, count);
    delete[] decoded;
    return failures;
}

int TarvelValue::DecodeDate(const QelUnicodeString& text, QelTime& time)
{
    QelUnicodeString work(text);
    work.Strip(3, ' ');
    // Fields by fixed position: the separators between them are not read.
    static const int kStart[6] = {0, 5, 8, 11, 14, 17};
    // Start and length match kDateFormat: in "2024.03.05 07:08:09" the month is at 5 and the
    // seconds are at 17.
    static const int kLength[6] = {4, 2, 2, 2, 2, 2};
    const int length = work.GetLengthInChar();
    int field[6] = {0, 0, 0, 0, 0, 0};
    int failures = 0;
    for (int i = 0; i < 6; ++i)
    {
        // "2024.03.05" has 10 characters, so the fields starting at 11, 14 and 17 count as three
        // failures: a date without a time is refused.
        if (kStart[i] >= length || !work.SubString(kStart[i], kLength[i]).ConvertToNum(&field[i], "%d"))
            ++failures;
    }
    if (failures)
        return failures;
    // A year below 1000 would be written with fewer than four digits, which
    // do not read back: the calendar of reports refuses it.
    if (field[0] < 1000 || !time.SetDate(field[0], field[1], field[2], kReportZone))
        ++failures;
    // Runs even when the date was refused, so time may be half changed on failure. A caller that
    // must keep its old time has to decode into a separate one.
    if (!time.SetTime(field[3], field[4], field[5], kReportZone))
        ++failures;
    return failures;
}

int TarvelValue::CheckBinaryStamp(const QelUnicodeString& stamp, int swap, QelUnicodeString& date)
{
    date.Resize(0, ' ', 1);
    if (stamp.GetLengthInChar() != 16)
        return 1;
    QelUnicodeString work;
    if (swap == 1)
    {
        // Reverses the order of the first four pairs: "78563412" becomes "12345678". The last
        // eight characters are carried over as they are.
        work.Append(stamp.SubString(6, 2));
        work.Append(stamp.SubString(4, 2));
        work.Append(stamp.SubString(2, 2));
        work.Append(stamp.SubString(0, 2));
        work.Append(stamp.SubString(8, 8));
    }
    else
    {
        work = stamp;
    }
    int number = 0;
    // The width in "%8X" stops after eight characters, so the second half of the stamp counts for
    // the length test only. Result 1 means an unreadable stamp, 2 one whose date is refused.
    if (!work.ConvertToNum(&number, "%8X"))
        return 1;
    QelTime time;
    if (isValidBinaryStamp(number, time, 0) != 0)
        return 2;
    date = time.ConvertToString("%c", 0);
    return 0;
}

namespace
{

struct TarvelToday
{
    int year;
    int month;
    int day;
};

// Fixed at the first check in the process and never refreshed.
const TarvelToday& Today()
{
    // The language runs this initialiser once even if several threads make the first call
    // together.
    static const TarvelToday today = [] {
        const QelTime now = QelTime::GetCurrentLocalTime();
        return TarvelToday{now.GetYear(0), now.GetMonth(0), now.GetDay(0)};
    }();
    return today;
}

}  // namespace

int TarvelValue::isValidBinaryStamp(int stamp, QelTime& time, int verbose)
{
    // Set before the checks, so the caller gets the converted time for a refused stamp too.
    time = stamp;
    const TarvelToday& today = Today();
    const int year = time.GetYear(0);
    const int month = time.GetMonth(0);
    const int day = time.GetDay(0);
    // Compares whole days, so a stamp from later today still passes. If today is 2024/3/5, then
    // 2023/12/31 passes on the year alone and 2024/3/6 fails.
    const bool notAfterToday =
        year < today.year || (year == today.year && (month < today.month || (month == today.month && day <= today.day)));
    if (year >= 1998 && notAfterToday)
        return 0;
    if (verbose)
    {
        std::printf(" WARNING: Not a valid binary stamp (0x%.8X): Year: %d / Month: %d / Day: %d "
                    "(compare to current date: Year: %d / Month: %d / Day: %d\n\n",
                    static_cast<unsigned int>(stamp), year, month, day, today.year, today.month, today.day);
        std::fflush(stdout);
    }
    return 1;
}

long TarvelValue::GetFileExtension(const QelUnicodeString& name, QelUnicodeString& extension)
{
    const int length = name.GetLengthInChar();
    if (length < 2)
        return QEL_E_FAIL;
    const int dot = name.SearchSubString(QelUnicodeString("."), 0, 2);
    // The dot is left out: in "a.txt" it is at 1, so 5 - 1 - 1 = 3 characters from position 2 give
    // "txt".
    if (dot >= 0)
        extension = name.SubString(dot + 1, length - dot - 1);
    return extension.IsNull() ? QEL_E_FAIL : QEL_S_OK;
}

long TarvelValue::IsPathAvailable(const QelUnicodeString& path, unsigned char& available)
{
    available = 0;
    const int result = QelFileAccess(path, 2, 0);
    // Denied access is a valid answer and not an error: the call succeeds with available at 0.
    // Other failures are handed back as they came.
    if (result == QEL_E_ACCESSDENIED)
        return QEL_S_OK;
    if (result >= 0)
        available = 1;
    return result;
}

long TarvelValue::CheckValidFilePath(const QelUnicodeString& path, unsigned char check,
                                     const QelUnicodeString& extension)
{
    if (check == 0)
        return QEL_S_OK;
    QelUnicodeString directory;
    QelUnicodeString file;
    if (QelSplitPath(path, directory, file) < 0)
        return QEL_E_INVALIDARG;
    const int access = QelFileAccess(directory, 2, 0);
    // A directory that refuses writing still exists.
    if (access < 0 && access != QEL_E_ACCESSDENIED)
        return QEL_E_INVALIDARG;
    if (!extension.IsNull())
    {
        QelUnicodeString found;
        // The extension found has no dot, so the expected one must be passed without it, as "txt"
        // and not ".txt".
        if (GetFileExtension(file, found) != QEL_S_OK || !(found == extension))
            return QEL_E_INVALIDARG;
    }
    QelFileStatus status;
    std::memset(&status, 0, sizeof(status));
    // The path itself must exist as well: a good directory with a new file name in it does not
    // pass.
    const int stat = QelFileStat(path, status, 1);
    if (stat < 0 || (status.mode & 0x8000) == 0)
        return QEL_E_INVALIDARG;
    // Success is whatever non-negative number QelFileStat gave, so callers should test for a
    // negative result rather than compare with QEL_S_OK.
    return stat;
}

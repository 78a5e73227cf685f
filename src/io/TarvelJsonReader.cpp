#include "TarvelJsonReader.h"

#include "TarvelReportInput.h"

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelISAXAttributes.h>
#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelISAXErrorHandler.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelSAXInputSource.h>

// RapidJSON 1.1.0 tests whether its stack must grow by adding to the null
// pointer it starts with (later versions compare differences instead): a
// comparison that works, but that clang's pointer-overflow check stops on.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// The parse runs in place over the whole document, keeps the nesting on the
// heap, gives numbers as their text and refuses invalid UTF-8.
constexpr unsigned cParseFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;

// Bytes read from a file per call.
constexpr unsigned int cReadChunk = 1u << 20;

// Members of one object compared one by one before a set takes over.
constexpr std::size_t cLinearMembers = 16;

const char cClassMember[] = "class";
const char cClassRefMember[] = "classRef";
const char cChildrenMember[] = "children";
const char cValueMember[] = "value";
const char cLocalMember[] = "local";

// RapidJSON writes through whatever its allocator answers: a failure is
// turned into an exception instead, which the parse answers as a failure.
class ReaderAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size)
    {
        if (size == 0)
            return nullptr;
        void* block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    void* Realloc(void* original, std::size_t, std::size_t size)
    {
        if (size == 0)
        {
            std::free(original);
            return nullptr;
        }
        void* block = std::realloc(original, size);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void Free(void* block) { std::free(block); }
};

using ReportReader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ReaderAllocator>;

// The document read in place, noting where the first escaped zero byte
// ("\u0000") was: a report's texts end at their first zero byte (XML cannot
// carry one at all), so such a string is refused rather than cut, at the
// offset of its escape.
struct ReportStream : rapidjson::InsituStringStream
{
    static constexpr std::size_t cNone = static_cast<std::size_t>(-1);

    explicit ReportStream(char* document) : rapidjson::InsituStringStream(document) {}

    void Put(char c)
    {
        // The zero that ends a string follows its closing quote; any other
        // zero written comes from an escape, whose six bytes were just read.
        if (c == '\0' && ZeroAt == cNone && src_[-1] != '"')
            ZeroAt = Tell() - 6;
        rapidjson::InsituStringStream::Put(c);
    }

    std::size_t ZeroAt = cNone;
};
}  // namespace

// Copied into the parse's own stream as the plain in-place stream is.
namespace rapidjson
{
template <>
struct StreamTraits<ReportStream>
{
    enum { copyOptimization = 1 };
};
}  // namespace rapidjson

namespace
{

inline bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A member's value or one position of a value array: a text inside the
// document, a number's text in the numbers of the object, or null.
struct Piece
{
    const char* Bytes;
    long Number;   // offset in the numbers, or -1
    bool IsNull() const { return !Bytes && Number < 0; }
};

// The attributes of one element as the handler reads them.
class JsonAttributes : public QelISAXAttributes
{
public:
    std::vector<const char*> Pairs;   // name, value, name, value, ...

    int GetLength() const override { return static_cast<int>(Pairs.size() / 2); }
    const char* GetLocalName(int index) const override { return _at(index, 0); }
    const char* GetQName(int index) const override { return _at(index, 0); }
    const char* GetURI(int index) const override { return _at(index, 0) ? "" : nullptr; }
    const char* GetValue(int index) const override { return _at(index, 1); }

private:
    const char* _at(int index, int part) const
    {
        if (index < 0 || index >= GetLength())
            return nullptr;
        return Pairs[2 * static_cast<std::size_t>(index) + static_cast<std::size_t>(part)];
    }
};

// The RapidJSON handler that turns the report's objects into elements.
class ReportEvents
{
public:
    explicit ReportEvents(QelISAXContentHandler* content) : _content(content) {}

    // Why the parse was refused (empty when RapidJSON found the fault).
    const std::string& Refusal() const { return _refusal; }
    // A callback of the content handler answered a negative result.
    bool Stopped() const { return _stopped; }
    // A string held an escaped zero byte.
    bool ZeroRefused() const { return _zero; }

    bool StartObject()
    {
        if (!_frames.empty())
        {
            const Frame top = _frames.back();
            if (top == cObject)
                return _kind == cChildrenKey   ? _refuse("\"children\" is not an array")
                       : _kind == cElementName ? _refuse("\"class\" is not a string")
                                               : _refuse("member \"", _key, "\" holds an object");
            if (top != cChildren)
                return _refuse("\"", _arrayName(top), "\" holds an object");
        }
        else if (_read)
            return _refuse("more than one report");
        _read = true;
        _frames.push_back(cObject);
        _gathering = true;
        _elementName = nullptr;
        _classCount = 0;
        _members.clear();
        _values.clear();
        _locals.clear();
        _numbers.clear();
        // Clearing a set wipes all its buckets: the set of an earlier object
        // of many members is given up rather than wiped at every element.
        if (!_seen.empty())
            decltype(_seen)().swap(_seen);
        _names.clear();
        return true;
    }

    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (std::strlen(text) != length)
            return _refuseZero();
        if (!_gathering)
            return _refuse("member \"", text, "\" after \"children\"");
        _key = text;
        const char* name = text;
        _kind = cPlain;
        if (std::strcmp(text, cClassMember) == 0)
        {
            // The first "class" names the element; a second one is the class
            // link of reports written before "classRef".
            _kind = _classCount++ == 0 ? cElementName : cLink;
            if (_kind == cElementName)
                return true;
        }
        else if (std::strcmp(text, cClassRefMember) == 0)
            _kind = cLink;
        else if (std::strcmp(text, cChildrenMember) == 0)
            _kind = cChildrenKey;
        else if (std::strcmp(text, cValueMember) == 0)
            _kind = cValueKey;
        else if (std::strcmp(text, cLocalMember) == 0)
            _kind = cLocalKey;
        if (_kind == cLink)
            name = cClassMember;
        _name = name;
        if (!_firstOf(name))
            return _kind == cLink ? _refuse("a second class link (\"", text, "\")")
                                  : _refuse("duplicate member \"", text, "\"");
        return true;
    }

    bool EndObject(rapidjson::SizeType)
    {
        if (_gathering && !_begin())
            return false;
        _frames.pop_back();
        _gathering = false;
        return _answer(_content->EndElement("", _ended(), _ended()));
    }

    bool StartArray()
    {
        if (_frames.empty())
            return _refuse("a report is a JSON object, not an array");
        const Frame top = _frames.back();
        if (top == cChildren)
            return _refuse("\"children\" holds an array, not an object");
        if (top != cObject)
            return _refuse("\"", _arrayName(top), "\" holds an array");
        switch (_kind)
        {
        case cChildrenKey:
            if (!_begin())
                return false;
            _frames.push_back(cChildren);
            return true;
        case cValueKey:
            _frames.push_back(cValues);
            return true;
        case cLocalKey:
            _frames.push_back(cLocals);
            return true;
        case cElementName:
            return _refuse("\"class\" is not a string");
        default:
            return _refuse("member \"", _key, "\" holds an array");
        }
    }

    bool EndArray(rapidjson::SizeType)
    {
        _frames.pop_back();
        return true;
    }

    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (std::strlen(text) != length)
            return _refuseZero();
        return _scalar(Piece{text, -1}, "string");
    }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        // A number's text is not ended inside the document: the byte after
        // it is still to be read.
        const long offset = static_cast<long>(_numbers.size());
        _numbers.append(text, length);
        _numbers.push_back('\0');
        return _scalar(Piece{nullptr, offset}, "number");
    }
    bool Bool(bool value) { return _scalar(Piece{value ? "T" : "F", -1}, "boolean"); }
    bool Null() { return _scalar(Piece{nullptr, -1}, "null"); }
    // Not called with numbers as strings.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }

private:
    enum Frame : unsigned char
    {
        cObject,     // an element's object
        cChildren,   // its "children" array
        cValues,     // its "value" array
        cLocals      // its "local" array
    };
    enum KeyKind
    {
        cPlain,
        cElementName,
        cLink,
        cChildrenKey,
        cValueKey,
        cLocalKey
    };
    struct Member
    {
        const char* Name;
        Piece Value;
    };

    static const char* _arrayName(Frame frame)
    {
        return frame == cChildren ? cChildrenMember : frame == cValues ? cValueMember : cLocalMember;
    }

    bool _refuse(const char* a, const char* b = "", const char* c = "")
    {
        _refusal = std::string(a) + b + c;
        return false;
    }

    bool _refuseZero()
    {
        _zero = true;
        return _refuse("a string holds an escaped zero byte (\\u0000), which a report cannot carry");
    }

    bool _answer(int result)
    {
        if (result < 0)
        {
            _stopped = true;
            return false;
        }
        return true;
    }

    // 1 when no member of the current object had name before.
    bool _firstOf(const char* name)
    {
        if (_names.size() < cLinearMembers)
        {
            for (const char* earlier : _names)
                if (std::strcmp(earlier, name) == 0)
                    return false;
            _names.push_back(name);
            if (_names.size() == cLinearMembers)
                _seen.insert(_names.begin(), _names.end());
            return true;
        }
        return _seen.insert(name).second;
    }

    const char* _text(const Piece& piece) const
    {
        return piece.Bytes ? piece.Bytes : _numbers.data() + piece.Number;
    }

    bool _scalar(const Piece& piece, const char* kind)
    {
        if (_frames.empty())
            return _refuse("a report is a JSON object, not a ", kind);
        switch (_frames.back())
        {
        case cChildren:
            return _refuse("\"children\" holds a ", kind, ", not an object");
        case cValues:
            _values.push_back(piece);
            return true;
        case cLocals:
            _locals.push_back(piece);
            return true;
        case cObject:
            break;
        }
        switch (_kind)
        {
        case cElementName:
            if (!piece.Bytes || piece.Number >= 0 || kind[0] != 's')
                return _refuse("\"class\" is not a string");
            _elementName = piece.Bytes;
            return true;
        case cChildrenKey:
            return _refuse("\"children\" is not an array");
        default:
            if (piece.IsNull())
                return _refuse("member \"", _key, "\" is null");
            _members.push_back(Member{_name, piece});
            return true;
        }
    }

    // The element's name for its end, kept per open element only as the
    // handler needs it: the handler ignores the names of ends.
    const char* _ended() const { return ""; }

    // Starts the current object's element with its members, then its values.
    bool _begin()
    {
        _gathering = false;
        const char* name = _elementName ? _elementName : "";
        _attributes.Pairs.clear();
        for (const Member& member : _members)
        {
            _attributes.Pairs.push_back(member.Name);
            _attributes.Pairs.push_back(_text(member.Value));
        }
        if (!_answer(_content->StartElement("", name, name, _attributes)))
            return false;
        for (std::size_t i = 0; i < _values.size(); ++i)
        {
            _attributes.Pairs.clear();
            const Piece& value = _values[i];
            if (!value.IsNull())
            {
                _attributes.Pairs.push_back(cValueMember);
                _attributes.Pairs.push_back(_text(value));
                // As the XML form, a national-language text only when not empty.
                if (i < _locals.size() && !_locals[i].IsNull() && *_text(_locals[i]))
                {
                    _attributes.Pairs.push_back(cLocalMember);
                    _attributes.Pairs.push_back(_text(_locals[i]));
                }
            }
            if (!_answer(_content->StartElement("", cValueMember, cValueMember, _attributes)) ||
                !_answer(_content->EndElement("", cValueMember, cValueMember)))
                return false;
        }
        return true;
    }

    QelISAXContentHandler* _content;
    std::vector<Frame> _frames;
    bool _read = false;
    bool _stopped = false;
    bool _zero = false;
    std::string _refusal;

    // The object being read, until its element starts.
    bool _gathering = false;
    const char* _elementName = nullptr;
    int _classCount = 0;
    const char* _key = "";
    const char* _name = "";
    KeyKind _kind = cPlain;
    std::vector<Member> _members;
    std::vector<Piece> _values;
    std::vector<Piece> _locals;
    std::string _numbers;
    std::vector<const char*> _names;

    struct TextHash
    {
        std::size_t operator()(const char* text) const
        {
            std::size_t h = 14695981039346656037ull;
            for (; *text; ++text)
                h = (h ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
            return h;
        }
    };
    struct TextEqual
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
    };
    std::unordered_set<const char*, TextHash, TextEqual> _seen;

    JsonAttributes _attributes;
};

// Makes room for one more read and a zero byte after the document.
bool Reserve(char*& document, std::size_t length, std::size_t& capacity)
{
    if (capacity - length >= 2)
        return true;
    char* larger = static_cast<char*>(std::realloc(document, capacity * 2));
    if (!larger)
        return false;
    document = larger;
    capacity *= 2;
    return true;
}

// The whole document with one zero byte after it, in one heap block (null
// when it cannot be had): the bytes already read from the input, then the
// rest of its descriptor. length is its size; a negative answer is the file
// service's.
int LoadDocument(const TarvelReportInput& input, char*& document, std::size_t& length)
{
    document = nullptr;
    length = 0;
    const std::size_t held = input.StartLength();
    // The size, the zero byte and one byte more for the read that finds the
    // end: a file that keeps its size is read without growing the block.
    std::size_t capacity = input.SizeHint() > 0 ? static_cast<std::size_t>(input.SizeHint()) + 2 : cReadChunk;
    if (capacity < held + 2)
        capacity = held + 2;
    document = static_cast<char*>(std::malloc(capacity));
    if (!document)
        return QEL_E_FAIL;
    if (held)
        std::memcpy(document, input.Start(), held);
    length = held;
    int answer = QEL_S_OK;
    while (answer >= 0)
    {
        // A file that grew since it was looked at, or a pipe, gets room as
        // it comes.
        if (!Reserve(document, length, capacity))
        {
            answer = QEL_E_FAIL;
            break;
        }
        std::size_t room = capacity - length - 1;
        unsigned int read = 0;
        answer = QelFRead(input.Descriptor(), document + length,
                          room > cReadChunk ? cReadChunk : static_cast<unsigned>(room), read);
        if (answer < 0 || read == 0)
            break;
        length += read;
    }
    if (answer < 0)
    {
        std::free(document);
        document = nullptr;
        return answer;
    }
    document[length] = 0;
    return QEL_S_OK;
}

// A copy of a text source's document with one zero byte after it.
int CopyDocument(const QelSAXInputSource& source, char*& document, std::size_t& length)
{
    length = source.GetTextLength();
    document = static_cast<char*>(std::malloc(length + 1));
    if (!document)
        return QEL_E_FAIL;
    if (length)
        std::memcpy(document, source.GetText(), length);
    document[length] = 0;
    return QEL_S_OK;
}

void Report(QelISAXErrorHandler* errors, const QelUnicodeString& systemId, std::size_t offset, const std::string& why)
{
    if (!errors)
        return;
    const std::string message = "byte " + std::to_string(offset) + ": " + why;
    QelSAXParseError error{message.c_str(), systemId.CastToCharPtr(), 0, 0};
    errors->FatalError(error);
}
}

int TarvelJsonReader::FormOfFile(const QelUnicodeString& path, unsigned long long& offset)
{
    TarvelReportInput input;
    const int form = input.Open(path, 0);
    offset = input.Offset();
    return form;
}

TarvelJsonReader::TarvelJsonReader() : _content(nullptr), _errors(nullptr)
{
}

TarvelJsonReader::~TarvelJsonReader()
{
    SetContentHandler(nullptr);
    SetErrorHandler(nullptr);
}

void TarvelJsonReader::SetContentHandler(QelISAXContentHandler* handler)
{
    if (handler)
        handler->AddRef();
    if (_content)
        _content->Release();
    _content = handler;
}

void TarvelJsonReader::SetErrorHandler(QelISAXErrorHandler* handler)
{
    if (handler)
        handler->AddRef();
    if (_errors)
        _errors->Release();
    _errors = handler;
}

long TarvelJsonReader::Parse(const QelSAXInputSource& source)
{
    if (!_content)
        return QEL_E_FAIL;
    char* document = nullptr;
    std::size_t length = 0;
    int loaded = QEL_S_OK;
    if (source.IsFile())
    {
        TarvelReportInput input;
        loaded = input.Open(source.GetPath(), 1);
        if (loaded >= 0)
            loaded = LoadDocument(input, document, length);
    }
    else
        loaded = CopyDocument(source, document, length);
    return _parseDocument(document, length, loaded, source.GetSystemId());
}

long TarvelJsonReader::Parse(const TarvelReportInput& input, const QelUnicodeString& systemId)
{
    if (!_content)
        return QEL_E_FAIL;
    char* document = nullptr;
    std::size_t length = 0;
    const int loaded = LoadDocument(input, document, length);
    return _parseDocument(document, length, loaded, systemId);
}

long TarvelJsonReader::_parseDocument(char* document, std::size_t length, int loaded, const QelUnicodeString& systemId)
{
    long result = QEL_S_OK;
    try
    {
        if (loaded < 0)
        {
            result = loaded;
            if (loaded == QEL_E_FAIL)
                Report(_errors, systemId, 0, "no memory for the document");
        }
        else if (_content->StartDocument() < 0)
            result = QEL_E_FAIL;
        else
        {
            ReportEvents events(_content);
            ReportReader reader;
            // A UTF-8 byte order mark before the document is passed over,
            // as the form was told after it; places stay those of the file.
            const std::size_t mark =
                length >= 3 && std::memcmp(document, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
            ReportStream stream(document + mark);
            const rapidjson::ParseResult parsed = reader.Parse<cParseFlags>(stream, events);
            if (parsed.IsError())
            {
                result = QEL_E_FAIL;
                // A stop asked by a callback is not the document's fault,
                // but its place is worth telling.
                const std::string why = events.Stopped() ? std::string("the loader stopped the read here (nesting "
                                                                       "past its limit, or no memory)")
                                        : !events.Refusal().empty()
                                            ? events.Refusal()
                                            : std::string(rapidjson::GetParseError_En(parsed.Code()));
                const bool zero = events.ZeroRefused() && stream.ZeroAt != ReportStream::cNone;
                Report(_errors, systemId, mark + (zero ? stream.ZeroAt : parsed.Offset()), why);
            }
            else if (mark + stream.Tell() != length)
            {
                result = QEL_E_FAIL;
                Report(_errors, systemId, mark + stream.Tell(), "a zero byte is not JSON text");
            }
            else if (_content->EndDocument() < 0)
                result = QEL_E_FAIL;
        }
    }
    catch (...)
    {
        result = QEL_E_FAIL;
        Report(_errors, systemId, 0, "no memory to read the report");
    }
    std::free(document);
    return result;
}

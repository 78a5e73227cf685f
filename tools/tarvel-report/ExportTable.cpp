#include "ExportTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>

namespace tarvel_report
{
namespace
{
// The longest piece of a row handed to the buffer at once.
constexpr std::size_t cPiece = 8192;

// True when the JSON string form leaves the bytes as they are: printable
// ASCII other than the three characters it escapes. Anything else (control
// characters, non-ASCII, which may be ill-formed in an OID) goes through the
// library's escaping.
inline bool PlainAscii(const char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == '/')
            return false;
    }
    return true;
}

// The continuation bytes of valid UTF-8.
inline std::size_t ContinuationBytes(std::string_view bytes)
{
    std::size_t count = 0;
    for (unsigned char c : bytes)
        count += (c & 0xC0) == 0x80;
    return count;
}
} // namespace

ExportTable::ExportTable(const std::string& path)
    : TarvelJsonStream(QelUnicodeString(path.c_str(), static_cast<int>(path.size())), 0, cReportBufferSize),
      _path(path), _row(4096)
{
}

void ExportTable::_grow(std::size_t length)
{
    _row.resize(2 * (_rowLength + length));
}

void ExportTable::BeginRow()
{
    _rowLength = 0;
    _continuationBytes = 0;
    _plain("{", 1);
    _pending = false;
}

void ExportTable::EndRow()
{
    _plain("}\n", 2);
    _pending = false;
    ++_rows;
    if (_failures != 0)
        return;
    errno = 0;
    if (_rowLength <= cPiece)
    {
        if (_appendUTF8(_row.data(), static_cast<unsigned int>(_rowLength), _rowLength - _continuationBytes) != 0)
            _fail();
        return;
    }
    // The buffer makes room for four bytes a character: a long row (a long
    // text) goes in pieces, each ending on a character's boundary, so that
    // the buffer never grows to several times the row.
    for (std::size_t start = 0; start < _rowLength;)
    {
        std::size_t end = std::min(start + cPiece, _rowLength);
        while (end < _rowLength && end > start + 1 && (static_cast<unsigned char>(_row[end]) & 0xC0) == 0x80)
            --end;
        std::size_t characters = 0;
        for (std::size_t i = start; i < end; ++i)
            characters += (static_cast<unsigned char>(_row[i]) & 0xC0) != 0x80;
        if (_appendUTF8(_row.data() + start, static_cast<unsigned int>(end - start), characters) != 0)
        {
            _fail();
            return;
        }
        start = end;
    }
}

void ExportTable::MemberText(std::string_view name)
{
    Text(name);
    _plain(":", 1);
    _pending = false;
}

void ExportTable::Text(const char* bytes, std::size_t length)
{
    _separate();
    _plain("\"", 1);
    if (PlainAscii(bytes, length))
        _plain(bytes, length);
    else
    {
        _transformUnicodeStringInJsonString(QelUnicodeString(bytes, static_cast<int>(length)));
        const std::string_view escaped = _workText().View();
        _plain(escaped.data(), escaped.size());
        _continuationBytes += ContinuationBytes(escaped);
    }
    _plain("\"", 1);
}

void ExportTable::TextOrNull(std::string_view text)
{
    if (text.empty())
        Null();
    else
        Text(text);
}

void ExportTable::Null()
{
    _separate();
    _plain("null", 4);
}

void ExportTable::Boolean(bool value)
{
    _separate();
    if (value)
        _plain("true", 4);
    else
        _plain("false", 5);
}

void ExportTable::Integer(long long value)
{
    _separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    _plain(digits, static_cast<std::size_t>(end - digits));
}

void ExportTable::Real(double value)
{
    if (!std::isfinite(value))
    {
        Null();
        return;
    }
    _separate();
    char digits[40];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    _plain(digits, static_cast<std::size_t>(end - digits));
}

void ExportTable::BeginArray()
{
    _separate();
    _plain("[", 1);
    _pending = false;
}

void ExportTable::EndArray()
{
    _plain("]", 1);
    _pending = true;
}

void ExportTable::BeginObject()
{
    _separate();
    _plain("{", 1);
    _pending = false;
}

void ExportTable::EndObject()
{
    _plain("}", 1);
    _pending = true;
}

void ExportTable::TextArray(const std::vector<std::string>& texts)
{
    BeginArray();
    for (const std::string& text : texts)
        Text(text);
    EndArray();
}

void ExportTable::_fail()
{
    ++_failures;
    if (_cause == 0)
        _cause = errno;
}

int ExportTable::Finish()
{
    if (_failures != 0)
    {
        Abort();
        return 1;
    }
    errno = 0;
    // The buffer makes no file for a table without rows: an empty one goes
    // into place the same way.
    const int put = _rows > 0 ? Commit() : SaveBytesAsFile(QelUnicodeString(_path.c_str()), nullptr, 0);
    if (put != 0)
    {
        _cause = errno;
        return 1;
    }
    return 0;
}
} // namespace tarvel_report

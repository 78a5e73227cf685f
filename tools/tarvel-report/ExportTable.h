// One table file of an export: newline-delimited JSON, one object per row,
// UTF-8 with LF line ends, written through the library's JSON writer layer:
// its buffer (a temporary file beside the table, put in place by Commit, so
// that a reader of the folder never sees half a file) and its escaping of
// texts (invalid UTF-8 replaced).
#pragma once

#include <TarvelModel/TarvelModel.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel_report
{
class ExportTable : public TarvelJsonStream
{
  public:
    // A table written to path once committed.
    explicit ExportTable(const std::string& path);

    // A row is built member by member and handed to the buffer whole.
    void BeginRow();
    void EndRow();

    // A member's name; the value follows. Names given here are plain ASCII
    // of the table's own vocabulary; MemberText escapes any name.
    template <std::size_t N>
    void Member(const char (&name)[N])
    {
        _separate();
        _plain("\"", 1);
        _plain(name, N - 1);
        _plain("\":", 2);
        _pending = false;
    }
    void MemberText(std::string_view name);

    // Values, as a member's value or as an item of an open array.
    void Text(const char* bytes, std::size_t length);
    void Text(std::string_view text) { Text(text.data(), text.size()); }
    void Text(const QelUnicodeString& text) { Text(text.View()); }
    void Text(const char* text) { Text(text, std::char_traits<char>::length(text)); }
    // Text, or null for an empty text.
    void TextOrNull(std::string_view text);
    void Null();
    void Boolean(bool value);
    void Integer(long long value);
    // The shortest text that reads back as value; null for NaN and the
    // infinities, which JSON cannot hold.
    void Real(double value);
    void BeginArray();
    void EndArray();
    void BeginObject();
    void EndObject();
    void TextArray(const std::vector<std::string>& texts);

    // Rows handed to the buffer so far.
    long long Rows() const { return _rows; }
    // Puts the table in place: 0 when it is. A table without rows is an
    // empty file, so that every report has each of its tables.
    int Finish();
    // Why the table is not written: errno's value of the failure, 0 when
    // unknown.
    int Cause() const { return _cause; }
    const std::string& Path() const { return _path; }

  private:
    __attribute__((always_inline)) void _separate()
    {
        if (_pending)
            _plain(",", 1);
        _pending = true;
    }
    // Rows are made of many short pieces: each is copied without the checks
    // of a string's append.
    __attribute__((always_inline)) void _plain(const char* bytes, std::size_t length)
    {
        if (__builtin_expect(_rowLength + length > _row.size(), 0))
            _grow(length);
        std::memcpy(_row.data() + _rowLength, bytes, length);
        _rowLength += length;
    }

    void _grow(std::size_t length);
    // Notes a refused row and the first cause.
    void _fail();

    std::string _path;
    std::vector<char> _row;
    std::size_t _rowLength = 0;
    // Bytes of the row that are not the first of a character.
    std::size_t _continuationBytes = 0;
    bool _pending = false;
    long long _rows = 0;
    int _failures = 0;
    int _cause = 0;
};
} // namespace tarvel_report

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/QelString.h>

#include "QelCLocale.h"
#include "QelUtf8.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// Replaces text by the valid UTF-8 form of the bytes; on no memory the text
// keeps its former value.
void _assign(std::string& text, const char* bytes, std::size_t length) noexcept
{
    try
    {
        // Valid text reuses the room the string already has.
        if (QelUtf8ValidPrefix(bytes, length) == length)
        {
            // A text no longer than the one held, from bytes outside it:
            // shortening and copying is all (the common case of a text
            // that is built again and again).
            const char* held = text.data();
            if (length <= text.size() && (bytes >= held + text.size() || bytes + length <= held))
            {
                text.resize(length);
                std::memcpy(&text[0], bytes, length);
                return;
            }
            text.assign(bytes, length);
            return;
        }
        std::string fresh;
        fresh.reserve(length);
        QelAppendValidUtf8(fresh, bytes, length);
        text.swap(fresh);
    }
    catch (...)
    {
    }
}
} // namespace

QelUnicodeString::QelUnicodeString()
{
}

QelUnicodeString::QelUnicodeString(const char* utf8)
{
    if (utf8)
        _assign(_text, utf8, std::strlen(utf8));
}

QelUnicodeString::QelUnicodeString(const char* utf8, int byteLength)
{
    if (utf8 && byteLength > 0)
        _assign(_text, utf8, static_cast<std::size_t>(byteLength));
}

QelUnicodeString::QelUnicodeString(const QelString& text)
{
    _assign(_text, text.CastToCharPtr(), static_cast<std::size_t>(text.GetLengthInChar()));
}

QelUnicodeString::QelUnicodeString(const QelUnicodeString& other)
{
    try
    {
        _text = other._text;
    }
    catch (...)
    {
        _text.clear();
    }
}

QelUnicodeString::QelUnicodeString(QelUnicodeString&& other) noexcept : _text(std::move(other._text))
{
}

QelUnicodeString::~QelUnicodeString()
{
}

QelUnicodeString& QelUnicodeString::operator=(const QelUnicodeString& other)
{
    if (this != &other)
    {
        try
        {
            _text = other._text;
        }
        catch (...)
        {
        }
    }
    return *this;
}

QelUnicodeString& QelUnicodeString::operator=(QelUnicodeString&& other) noexcept
{
    _text.swap(other._text);
    return *this;
}

QelUnicodeString& QelUnicodeString::operator=(const char* utf8)
{
    if (utf8)
        _assign(_text, utf8, std::strlen(utf8));
    else
        _text.clear();
    return *this;
}

int QelUnicodeString::operator!=(const QelUnicodeString& other) const
{
    return *this == other ? 0 : 1;
}

int QelUnicodeString::operator<=(const QelUnicodeString& other) const
{
    return _text.compare(other._text) <= 0 ? 1 : 0;
}

int QelUnicodeString::operator<(const QelUnicodeString& other) const
{
    return _text.compare(other._text) < 0 ? 1 : 0;
}

int QelUnicodeString::Compare(const QelUnicodeString& other) const
{
    return _text == other._text ? 1 : 0;
}

QelUnicodeString& QelUnicodeString::Append(const QelUnicodeString& text)
{
    try
    {
        _text.append(text._text);
    }
    catch (...)
    {
    }
    return *this;
}

QelUnicodeString& QelUnicodeString::Append(const char* utf8)
{
    if (!utf8)
        return *this;
    std::size_t keep = _text.size();
    try
    {
        QelAppendValidUtf8(_text, utf8, std::strlen(utf8));
    }
    catch (...)
    {
        _text.resize(keep);
    }
    return *this;
}

QelUnicodeString& QelUnicodeString::Append(QelUnicodeChar c)
{
    std::size_t keep = _text.size();
    try
    {
        QelAppendCodePoint(_text, c.GetCode());
    }
    catch (...)
    {
        _text.resize(keep);
    }
    return *this;
}

int QelUnicodeString::GetLengthInChar() const
{
    return QelUtf8CountChars(_text.data(), _text.size());
}

int QelUnicodeString::GetLengthInByte() const
{
    return static_cast<int>(_text.size());
}

int QelUnicodeString::IsNull() const
{
    return _text.empty() ? 1 : 0;
}

QelUnicodeString QelUnicodeString::SubString(int start, int length) const
{
    QelUnicodeString result;
    if (length <= 0)
        return result;
    if (start < 0)
    {
        // The characters before the text count against length; computed
        // so that no sum can overflow.
        if (length <= -static_cast<long long>(start))
            return result;
        length = static_cast<int>(length + static_cast<long long>(start));
        start = 0;
    }
    std::size_t begin = QelUtf8Offset(_text, start);
    // Offset of length characters further, counted from begin.
    std::size_t end = begin;
    int left = length;
    const std::size_t n = _text.size();
    while (end < n && left > 0)
    {
        ++end;
        while (end < n && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80)
            ++end;
        --left;
    }
    try
    {
        result._text.assign(_text, begin, end - begin);
    }
    catch (...)
    {
        result._text.clear();
    }
    return result;
}

int QelUnicodeString::SearchSubString(const QelUnicodeString& text, int start, int mode) const
{
    // An empty pattern is never found, so that callers looping over
    // occurrences always end.
    if (text._text.empty())
        return -1;
    std::size_t at;
    if (mode == 2)
        at = _text.rfind(text._text);
    else
    {
        if (start < 0)
            start = 0;
        std::size_t from = QelUtf8Offset(_text, start);
        at = _text.find(text._text, from);
    }
    if (at == std::string::npos)
        return -1;
    // A match of valid UTF-8 inside valid UTF-8 starts on a character.
    return QelUtf8CountChars(_text.data(), at);
}

int QelUnicodeString::ReplaceAll(const QelUnicodeString& old, const QelUnicodeString& replacement)
{
    if (old._text.empty())
        return 0;
    try
    {
        std::string result;
        int count = 0;
        std::size_t from = 0;
        for (;;)
        {
            std::size_t at = _text.find(old._text, from);
            if (at == std::string::npos)
                break;
            result.append(_text, from, at - from);
            result.append(replacement._text);
            from = at + old._text.size();
            ++count;
        }
        if (count == 0)
            return 0;
        result.append(_text, from, std::string::npos);
        _text.swap(result);
        return count;
    }
    catch (...)
    {
        return 0;
    }
}

QelUnicodeString& QelUnicodeString::Strip(int mode, QelUnicodeChar fill)
{
    std::string pattern;
    try
    {
        QelAppendCodePoint(pattern, fill.GetCode());
    }
    catch (...)
    {
        return *this;
    }
    const std::size_t w = pattern.size();
    std::size_t begin = 0;
    std::size_t end = _text.size();
    if (mode & 1)
        while (end - begin >= w && _text.compare(begin, w, pattern) == 0)
            begin += w;
    if (mode & 2)
        while (end - begin >= w && _text.compare(end - w, w, pattern) == 0)
            end -= w;
    _text.erase(end);
    _text.erase(0, begin);
    return *this;
}

QelUnicodeString& QelUnicodeString::ToUpper()
{
    for (char& c : _text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

void QelUnicodeString::Resize(int length, QelUnicodeChar fill, int /*keep*/)
{
    if (length <= 0)
    {
        _text.clear();
        return;
    }
    int have = GetLengthInChar();
    if (length <= have)
    {
        _text.erase(QelUtf8Offset(_text, length));
        return;
    }
    std::size_t keep = _text.size();
    try
    {
        std::string one;
        QelAppendCodePoint(one, fill.GetCode());
        _text.reserve(_text.size() + one.size() * static_cast<std::size_t>(length - have));
        for (int i = have; i < length; ++i)
            _text.append(one);
    }
    catch (...)
    {
        _text.resize(keep);
    }
}

QelString QelUnicodeString::ConvertToChar() const
{
    return QelString(_text.data(), static_cast<int>(_text.size()));
}

const char* QelUnicodeString::CastToCharPtr() const
{
    return _text.c_str();
}

namespace
{
// The plain decimal forms read without scanf: an optional '-', then one to
// nine digits (never out of range of an int), then anything but a digit.
// Every other form (blanks, '+', longer numbers, no digit) is left to
// scanf, so both paths read exactly the same. 1 when read.
int ReadPlainInt(const char* s, int& value)
{
    const int negative = *s == '-';
    const char* p = s + negative;
    const char* q = p;
    int v = 0;
    while (*q >= '0' && *q <= '9' && q - p < 9)
        v = v * 10 + (*q++ - '0');
    if (q == p || (*q >= '0' && *q <= '9'))
        return 0;
    // Nine digits at most: the value cannot overflow.
    value = negative ? -v : v;
    return 1;
}

// The plain decimal floating forms read without scanf: an optional '-',
// then a digit or a '.', not a hexadecimal "0x"; from_chars rounds exactly
// as strtod does in the "C" locale. Forms out of range, infinities, NaNs,
// hexadecimal and signed '+' forms and blanks are left to scanf. 1 when
// read.
int ReadPlainDouble(const char* s, const char* end, double& value)
{
    const char* p = s + (*s == '-');
    if (!((*p >= '0' && *p <= '9') || *p == '.'))
        return 0;
    if (*p == '0' && (p[1] == 'x' || p[1] == 'X'))
        return 0;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(s, end, v, std::chars_format::general);
    if (r.ec != std::errc())
        return 0;
    value = v;
    return 1;
}
}

// The caller's format only selects one of the constant formats below; it is
// never handed to the scanf or printf family itself.
int QelUnicodeString::ConvertToNum(int* value, const char* format) const
{
    if (!value || !format)
        return 0;
    const char* s = _text.c_str();
    if (format[0] == '%' && format[1] == 'd' && format[2] == 0)
    {
        int v;
        if (ReadPlainInt(s, v))
        {
            *value = v;
            return 1;
        }
    }
    QelCLocaleScope scope;
    int read = 0;
    if (std::strcmp(format, "%d") == 0)
    {
        int v;
        read = std::sscanf(s, "%d", &v);
        if (read == 1)
            *value = v;
    }
    else if (std::strcmp(format, "%i") == 0)
    {
        int v;
        read = std::sscanf(s, "%i", &v);
        if (read == 1)
            *value = v;
    }
    else if (std::strcmp(format, "%u") == 0)
    {
        unsigned int v;
        read = std::sscanf(s, "%u", &v);
        if (read == 1)
            *value = static_cast<int>(v);
    }
    else if (std::strcmp(format, "%x") == 0 || std::strcmp(format, "%X") == 0)
    {
        unsigned int v;
        read = std::sscanf(s, "%X", &v);
        if (read == 1)
            *value = static_cast<int>(v);
    }
    else if (std::strcmp(format, "%8X") == 0)
    {
        unsigned int v;
        read = std::sscanf(s, "%8X", &v);
        if (read == 1)
            *value = static_cast<int>(v);
    }
    return read == 1 ? 1 : 0;
}

int QelUnicodeString::ConvertToNum(double* value, const char* format) const
{
    if (!value || !format)
        return 0;
    static const char* const accepted[] = {"%le", "%lf", "%lg", "%e", "%f", "%g"};
    bool known = false;
    for (const char* a : accepted)
        if (std::strcmp(format, a) == 0)
        {
            known = true;
            break;
        }
    if (!known)
        return 0;
    double v;
    if (ReadPlainDouble(_text.c_str(), _text.c_str() + _text.size(), v))
    {
        *value = v;
        return 1;
    }
    QelCLocaleScope scope;
    // The e, f and g conversions of scanf read the same forms.
    int read = std::sscanf(_text.c_str(), "%lf", &v);
    if (read != 1)
        return 0;
    *value = v;
    return 1;
}

int QelUnicodeString::BuildFromNum(int value, const char* format)
{
    char buffer[64];
    int n = -1;
    if (format)
    {
        QelCLocaleScope scope;
        unsigned int u = static_cast<unsigned int>(value);
        if (std::strcmp(format, "%d") == 0 || std::strcmp(format, "%i") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%d", value);
        else if (std::strcmp(format, "%u") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%u", u);
        else if (std::strcmp(format, "%x") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%x", u);
        else if (std::strcmp(format, "%X") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%X", u);
        else if (std::strcmp(format, "%8X") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%8X", u);
        else if (std::strcmp(format, "%08X") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%08X", u);
        else if (std::strcmp(format, "%0.8X") == 0)
            // The 0 flag is ignored with a precision: the same digits.
            n = std::snprintf(buffer, sizeof buffer, "%.8X", u);
    }
    if (n < 0 || n >= static_cast<int>(sizeof buffer))
    {
        _text.clear();
        return -1;
    }
    _assign(_text, buffer, static_cast<std::size_t>(n));
    return 0;
}

int QelUnicodeString::BuildFromNum(double value, const char* format)
{
    char buffer[512];
    int n = -1;
    if (format)
    {
        QelCLocaleScope scope;
        if (std::strcmp(format, "%g") == 0 || std::strcmp(format, "%lg") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%g", value);
        else if (std::strcmp(format, "%e") == 0 || std::strcmp(format, "%le") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%e", value);
        else if (std::strcmp(format, "%f") == 0 || std::strcmp(format, "%lf") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%f", value);
        else if (std::strcmp(format, "%.17g") == 0)
            n = std::snprintf(buffer, sizeof buffer, "%.17g", value);
    }
    if (n < 0 || n >= static_cast<int>(sizeof buffer))
    {
        _text.clear();
        return -1;
    }
    _assign(_text, buffer, static_cast<std::size_t>(n));
    return 0;
}

int QelUnicodeString::ConvertToUTF8(char* buffer, int capacity) const
{
    if (!buffer || capacity <= 0 || _text.size() + 1 > static_cast<std::size_t>(capacity))
        return -1;
    std::memcpy(buffer, _text.data(), _text.size());
    buffer[_text.size()] = '\0';
    return static_cast<int>(_text.size());
}

int QelUnicodeString::BuildFromUTF8(const char* bytes, int length)
{
    if (!bytes || length <= 0)
    {
        _text.clear();
        return 0;
    }
    _assign(_text, bytes, static_cast<std::size_t>(length));
    return 0;
}

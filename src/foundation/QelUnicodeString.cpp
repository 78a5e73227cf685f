#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/QelString.h>

#include "QelCLocale.h"
#include "QelSmallText.h"
#include "QelUtf8.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
using Text = QelSmallText<16>;

// Replaces the text by the valid UTF-8 form of the bytes (which may lie
// inside it); on no memory the text keeps its former value.
void _assign(unsigned char* text, const char* bytes, std::size_t length) noexcept
{
    if (QelUtf8ValidPrefix(bytes, length) == length)
    {
        Text::Assign(text, bytes, length);
        return;
    }
    try
    {
        std::string repaired;
        repaired.reserve(length + 8);
        QelAppendValidUtf8(repaired, bytes, length);
        Text::Assign(text, repaired.data(), repaired.size());
    }
    catch (...)
    {
    }
}
} // namespace

QelUnicodeString::QelUnicodeString()
{
    Text::InitEmpty(_storage);
}

QelUnicodeString::QelUnicodeString(const char* utf8)
{
    Text::InitEmpty(_storage);
    if (utf8)
        _assign(_storage, utf8, std::strlen(utf8));
}

QelUnicodeString::QelUnicodeString(const char* utf8, int byteLength)
{
    Text::InitEmpty(_storage);
    if (utf8 && byteLength > 0)
        _assign(_storage, utf8, static_cast<std::size_t>(byteLength));
}

QelUnicodeString::QelUnicodeString(const QelString& text)
{
    Text::InitEmpty(_storage);
    _assign(_storage, text.CastToCharPtr(), static_cast<std::size_t>(text.GetLengthInChar()));
}

QelUnicodeString::QelUnicodeString(const QelUnicodeString& other)
{
    Text::CopyFrom(_storage, other._storage);
}

QelUnicodeString::QelUnicodeString(QelUnicodeString&& other) noexcept
{
    Text::MoveFrom(_storage, other._storage);
}

QelUnicodeString::~QelUnicodeString()
{
    if (Text::IsHeap(_storage))
        std::free(Text::Block(_storage));
}

QelUnicodeString& QelUnicodeString::operator=(const QelUnicodeString& other)
{
    // Out of memory: the text keeps its former value.
    if (this != &other)
        Text::AssignFrom(_storage, other._storage);
    return *this;
}

QelUnicodeString& QelUnicodeString::operator=(QelUnicodeString&& other) noexcept
{
    if (this != &other)
    {
        Text::Release(_storage);
        Text::MoveFrom(_storage, other._storage);
    }
    return *this;
}

QelUnicodeString& QelUnicodeString::operator=(const char* utf8)
{
    if (utf8)
        _assign(_storage, utf8, std::strlen(utf8));
    else
        Text::SetSize(_storage, 0);
    return *this;
}

int QelUnicodeString::operator!=(const QelUnicodeString& other) const
{
    return *this == other ? 0 : 1;
}

int QelUnicodeString::operator<=(const QelUnicodeString& other) const
{
    return View().compare(other.View()) <= 0 ? 1 : 0;
}

int QelUnicodeString::operator<(const QelUnicodeString& other) const
{
    return View().compare(other.View()) < 0 ? 1 : 0;
}

int QelUnicodeString::Compare(const QelUnicodeString& other) const
{
    return View() == other.View() ? 1 : 0;
}

QelUnicodeString& QelUnicodeString::Append(const QelUnicodeString& text)
{
    // Safe when text is this text: the bytes are found again after growth.
    Text::Append(_storage, Text::Data(text._storage), Text::Size(text._storage));
    return *this;
}

QelUnicodeString& QelUnicodeString::Append(const char* utf8)
{
    if (!utf8)
        return *this;
    const std::size_t length = std::strlen(utf8);
    if (QelUtf8ValidPrefix(utf8, length) == length)
    {
        Text::Append(_storage, utf8, length);
        return *this;
    }
    try
    {
        std::string repaired;
        QelAppendValidUtf8(repaired, utf8, length);
        Text::Append(_storage, repaired.data(), repaired.size());
    }
    catch (...)
    {
    }
    return *this;
}

QelUnicodeString& QelUnicodeString::Append(QelUnicodeChar c)
{
    char bytes[4];
    Text::Append(_storage, bytes, QelEncodeCodePoint(c.GetCode(), bytes));
    return *this;
}

int QelUnicodeString::GetLengthInChar() const
{
    return QelUtf8CountChars(Text::Data(_storage), Text::Size(_storage));
}

int QelUnicodeString::GetLengthInByte() const
{
    return static_cast<int>(Text::Size(_storage));
}

int QelUnicodeString::IsNull() const
{
    return Text::Size(_storage) == 0 ? 1 : 0;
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
    const std::string_view text = View();
    std::size_t begin = QelUtf8Offset(text, start);
    // Offset of length characters further, counted from begin.
    std::size_t end = begin;
    int left = length;
    const std::size_t n = text.size();
    while (end < n && left > 0)
    {
        ++end;
        while (end < n && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        --left;
    }
    // On no memory the result stays empty.
    Text::Assign(result._storage, text.data() + begin, end - begin);
    return result;
}

int QelUnicodeString::SearchSubString(const QelUnicodeString& text, int start, int mode) const
{
    // An empty pattern is never found, so that callers looping over
    // occurrences always end.
    const std::string_view pattern = text.View();
    if (pattern.empty())
        return -1;
    const std::string_view held = View();
    std::size_t at;
    if (mode == 2)
        at = held.rfind(pattern);
    else
    {
        if (start < 0)
            start = 0;
        std::size_t from = QelUtf8Offset(held, start);
        at = held.find(pattern, from);
    }
    if (at == std::string_view::npos)
        return -1;
    // A match of valid UTF-8 inside valid UTF-8 starts on a character.
    return QelUtf8CountChars(held.data(), at);
}

int QelUnicodeString::ReplaceAll(const QelUnicodeString& old, const QelUnicodeString& replacement)
{
    const std::string_view pattern = old.View();
    if (pattern.empty())
        return 0;
    const std::string_view held = View();
    try
    {
        std::string result;
        int count = 0;
        std::size_t from = 0;
        for (;;)
        {
            std::size_t at = held.find(pattern, from);
            if (at == std::string_view::npos)
                break;
            result.append(held.data() + from, at - from);
            result.append(replacement.View());
            from = at + pattern.size();
            ++count;
        }
        if (count == 0)
            return 0;
        result.append(held.data() + from, held.size() - from);
        return Text::Assign(_storage, result.data(), result.size()) ? count : 0;
    }
    catch (...)
    {
        return 0;
    }
}

QelUnicodeString& QelUnicodeString::Strip(int mode, QelUnicodeChar fill)
{
    char pattern[4];
    const std::size_t w = QelEncodeCodePoint(fill.GetCode(), pattern);
    const char* text = Text::Data(_storage);
    std::size_t begin = 0;
    std::size_t end = Text::Size(_storage);
    if (mode & 1)
        while (end - begin >= w && std::memcmp(text + begin, pattern, w) == 0)
            begin += w;
    if (mode & 2)
        while (end - begin >= w && std::memcmp(text + end - w, pattern, w) == 0)
            end -= w;
    Text::Keep(_storage, begin, end);
    return *this;
}

QelUnicodeString& QelUnicodeString::ToUpper()
{
    char* text = Text::Data(_storage);
    const std::size_t n = Text::Size(_storage);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
    return *this;
}

void QelUnicodeString::Resize(int length, QelUnicodeChar fill, int /*keep*/)
{
    if (length <= 0)
    {
        Text::SetSize(_storage, 0);
        return;
    }
    int have = GetLengthInChar();
    if (length <= have)
    {
        Text::SetSize(_storage, QelUtf8Offset(View(), length));
        return;
    }
    char one[4];
    const std::size_t w = QelEncodeCodePoint(fill.GetCode(), one);
    const std::size_t size = Text::Size(_storage);
    const std::size_t total = size + w * static_cast<std::size_t>(length - have);
    // On no memory the text stays as it was.
    if (!Text::Reserve(_storage, total, false))
        return;
    char* text = Text::Data(_storage);
    for (std::size_t at = size; at < total; at += w)
        std::memcpy(text + at, one, w);
    Text::SetSize(_storage, total);
}

QelString QelUnicodeString::ConvertToChar() const
{
    return QelString(Text::Data(_storage), static_cast<int>(Text::Size(_storage)));
}

const char* QelUnicodeString::CastToCharPtr() const
{
    return Text::Data(_storage);
}

std::string QelUnicodeString::UTF8() const
{
    try
    {
        return std::string(View());
    }
    catch (...)
    {
        return std::string();
    }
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
    const char* s = CastToCharPtr();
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
    const std::string_view text = View();
    if (ReadPlainDouble(text.data(), text.data() + text.size(), v))
    {
        *value = v;
        return 1;
    }
    QelCLocaleScope scope;
    // The e, f and g conversions of scanf read the same forms.
    int read = std::sscanf(text.data(), "%lf", &v);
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
        Text::SetSize(_storage, 0);
        return -1;
    }
    _assign(_storage, buffer, static_cast<std::size_t>(n));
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
        Text::SetSize(_storage, 0);
        return -1;
    }
    _assign(_storage, buffer, static_cast<std::size_t>(n));
    return 0;
}

int QelUnicodeString::ConvertToUTF8(char* buffer, int capacity) const
{
    const std::string_view text = View();
    const std::size_t size = text.size();
    if (!buffer || capacity <= 0 || size + 1 > static_cast<std::size_t>(capacity))
        return -1;
    // The held text ends on its null: copied with it.
    std::memcpy(buffer, text.data(), size + 1);
    return static_cast<int>(size);
}

int QelUnicodeString::BuildFromUTF8(const char* bytes, int length)
{
    if (!bytes || length <= 0)
    {
        Text::SetSize(_storage, 0);
        return 0;
    }
    _assign(_storage, bytes, static_cast<std::size_t>(length));
    return 0;
}

// The inline accessors of the header read the same layout as the storage.
static_assert(sizeof(QelUnicodeString) == 16, "a text takes 16 bytes");
static_assert(alignof(QelUnicodeString) == 8, "the heap form holds an aligned pointer");
static_assert(Text::cInline == 15 && Text::cHeapMark == 0xFF && Text::cSizeAt == sizeof(char*),
              "the header's View() reads this layout");

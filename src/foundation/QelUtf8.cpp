#include "QelUtf8.h"

#include <cstdint>
#include <cstring>

namespace
{
inline bool _isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at p (at most n bytes), or 0 when the
// bytes there do not start a valid sequence; consumed then gets the length
// of the maximal invalid subpart (at least 1).
std::size_t _validSequence(const unsigned char* p, std::size_t n, std::size_t& consumed)
{
    unsigned char c = p[0];
    consumed = 1;
    if (c < 0x80)
        return 1;
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        need = 2;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        need = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        need = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    }
    else
        return 0;
    for (std::size_t i = 1; i < need; ++i)
    {
        if (i >= n)
            return 0;
        unsigned char d = p[i];
        if (i == 1 ? (d < low || d > high) : !_isContinuation(d))
            return 0;
        consumed = i + 1;
    }
    return need;
}
} // namespace

namespace
{
// 1 when the bytes (4 to 16 of them) are all ASCII: two words that may
// overlap cover them, which settles the short texts of a report at once.
inline bool _shortAscii(const unsigned char* p, std::size_t length) noexcept
{
    if (length >= 8)
    {
        std::uint64_t first, last;
        std::memcpy(&first, p, 8);
        std::memcpy(&last, p + length - 8, 8);
        return ((first | last) & 0x8080808080808080ull) == 0;
    }
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + length - 4, 4);
    return ((first | last) & 0x80808080u) == 0;
}
} // namespace

std::size_t QelUtf8ValidPrefix(const char* bytes, std::size_t length) noexcept
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    if (length >= 4 && length <= 16 && _shortAscii(p, length))
        return length;
    std::size_t i = 0;
    std::size_t consumed;
    while (i < length)
    {
        // Eight ASCII bytes at a time: the common case of report text.
        if (i + 8 <= length)
        {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }
        if (p[i] < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t n = _validSequence(p + i, length - i, consumed);
        if (!n)
            break;
        i += n;
    }
    return i;
}

void QelAppendValidUtf8(std::string& out, const char* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t consumed = 0;
    std::size_t i = QelUtf8ValidPrefix(bytes, length);
    // Fast path: valid text goes in with one append, which is also safe when
    // the bytes lie inside out itself.
    if (i == length)
    {
        out.append(bytes, length);
        return;
    }
    // Repair into a separate string first, for the same reason.
    std::string repaired;
    repaired.reserve(length + 8);
    repaired.append(bytes, i);
    std::size_t runStart = i;
    while (i < length)
    {
        if (p[i] < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t n = _validSequence(p + i, length - i, consumed);
        if (n)
        {
            i += n;
            continue;
        }
        repaired.append(bytes + runStart, i - runStart);
        repaired.append("\xEF\xBF\xBD", 3);
        i += consumed;
        runStart = i;
    }
    repaired.append(bytes + runStart, length - runStart);
    out.append(repaired);
}

std::size_t QelEncodeCodePoint(unsigned int cp, char b[4]) noexcept
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80)
    {
        b[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        b[0] = static_cast<char>(0xC0 | (cp >> 6));
        b[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        b[0] = static_cast<char>(0xE0 | (cp >> 12));
        b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void QelAppendCodePoint(std::string& out, unsigned int cp)
{
    char b[4];
    out.append(b, QelEncodeCodePoint(cp, b));
}

int QelUtf8CountChars(const char* bytes, std::size_t length) noexcept
{
    int count = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (!_isContinuation(static_cast<unsigned char>(bytes[i])))
            ++count;
    return count;
}

std::size_t QelUtf8Offset(std::string_view text, int index) noexcept
{
    if (index <= 0)
        return 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n)
    {
        if (!_isContinuation(static_cast<unsigned char>(text[i])))
        {
            if (index == 0)
                return i;
            --index;
        }
        ++i;
    }
    return n;
}

unsigned int QelUtf8Decode(std::string_view text, std::size_t& offset) noexcept
{
    const std::size_t n = text.size();
    if (offset >= n)
        return 0;
    unsigned char c = static_cast<unsigned char>(text[offset++]);
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    unsigned int cp = c & (0x3F >> extra);
    while (extra-- > 0 && offset < n)
        cp = (cp << 6) | (static_cast<unsigned char>(text[offset++]) & 0x3F);
    return cp;
}

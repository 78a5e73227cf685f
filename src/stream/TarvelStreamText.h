#ifndef TARVEL_STREAM_TEXT_H
#define TARVEL_STREAM_TEXT_H

// The one place where the writers' texts are escaped. A text is scanned once
// as UTF-8; runs that need no change are handed on whole, and each character
// that does is replaced. Every replacement is plain ASCII that no later rule
// matches, so a single scan gives exactly the result of applying the
// replacements one after the other in their documented order (ampersand or
// reverse solidus first).
//
// Forms:
// - XML attribute value: & < > CR LF TAB " ' become their entities.
// - XML name: nothing is escaped.
// - XML comment: a blank is put between two consecutive hyphens, so the
//   comment never holds "--"; the comment's closing " -->" already puts a
//   blank after a final hyphen.
// - JSON string: reverse solidus, quotation mark and solidus are preceded by
//   a reverse solidus; BS FF LF CR TAB become \b \f \n \r \t; every other
//   character from U+0001 to U+001F becomes \u00XX with upper-case hex
//   digits, and U+0000 becomes U+FFFD, as in XML.
// In all XML forms the characters that XML 1.0 forbids (below U+0020 except
// TAB, LF, CR; U+FFFE, U+FFFF) become U+FFFD, so an XML 1.0 parser reads
// every text back. In every form a byte sequence that is not valid UTF-8
// (surrogates, overlong forms and values past U+10FFFF included) becomes one
// U+FFFD per maximal ill-formed subpart.

#include <TarvelModel/QelUnicodeString.h>

#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace TarvelStreamText
{

// The few helpers that every writer call runs are always inlined: a call
// costs more than most of their work.
#if defined(__GNUC__)
#define TARVEL_TEXT_INLINE inline __attribute__((always_inline))
#else
#define TARVEL_TEXT_INLINE inline
#endif

enum TarvelTextForm
{
    cXmlValueForm = 0,
    cXmlNameForm = 1,
    cXmlCommentForm = 2,
    cJsonStringForm = 3
};

// What the scan does with one byte.
enum TarvelByteClass : unsigned char
{
    cPlainByte = 0,      // kept as it is (ASCII)
    cEscapedByte = 1,    // ASCII replaced by its escape
    cLeadByte = 2,       // first byte of a multi-byte sequence: checked
    cInvalidByte = 3,    // never valid here: U+FFFD
    cHyphenByte = 4      // "-" in a comment
};

struct TarvelByteTables
{
    unsigned char Class[4][256];
    // Replacement of each escaped ASCII byte, per form (at most 6 bytes).
    char Replacement[4][128][8];
    unsigned char ReplacementLength[4][128];
};

// Built once; see TarvelStreamText.cpp.
extern const TarvelByteTables cByteTables;

// U+FFFD in UTF-8.
constexpr char cReplacementCharacter[] = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence that starts at s (lead byte s[0] >=
// 0xC2), or 0 when it is ill-formed; subpart gets the length of its maximal
// ill-formed subpart (at least 1) for the replacement.
inline std::size_t ValidSequence(const unsigned char* s, std::size_t available, std::size_t& subpart)
{
    const unsigned char lead = s[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;   // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;   // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;   // nothing past U+10FFFF
    }
    else
    {
        subpart = 1;
        return 0;
    }
    std::size_t i = 1;
    for (; i < length && i < available; ++i)
    {
        const unsigned char b = s[i];
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi)
            break;
    }
    if (i == length)
        return length;
    subpart = i;
    return 0;
}

namespace Detail
{

constexpr std::uint64_t cOnes = 0x0101010101010101ull;
constexpr std::uint64_t cHighBits = 0x8080808080808080ull;

// Nonzero when a byte of word is zero (exact as a yes or no).
inline std::uint64_t ZeroByte(std::uint64_t word)
{
    return (word - cOnes) & ~word & cHighBits;
}

// True when none of the eight bytes of word needs anything in the form:
// each is ASCII from U+0020 on and none is special there.
template <int Form>
inline bool PlainWord(std::uint64_t word)
{
    std::uint64_t found = (word & cHighBits) | ((word - cOnes * 0x20) & ~word & cHighBits);
    if (Form == 0)   // cXmlValueForm
        found |= ZeroByte(word ^ (cOnes * '&')) | ZeroByte(word ^ (cOnes * '<')) | ZeroByte(word ^ (cOnes * '>')) |
                 ZeroByte(word ^ (cOnes * '"')) | ZeroByte(word ^ (cOnes * '\''));
    else if (Form == 2)   // cXmlCommentForm
        found |= ZeroByte(word ^ (cOnes * '-'));
    else if (Form == 3)   // cJsonStringForm
        found |= ZeroByte(word ^ (cOnes * '\\')) | ZeroByte(word ^ (cOnes * '"')) | ZeroByte(word ^ (cOnes * '/'));
    return found == 0;
}

// True when the whole text passes unchanged (a few TAB, LF or CR of names
// and comments are left to the full scan), looking at eight bytes at a time
// with overlapping loads that stay inside the text.
template <int Form>
inline bool PlainText(const unsigned char* s, std::size_t length)
{
    std::uint64_t word;
    if (length >= 8)
    {
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8)
        {
            std::memcpy(&word, s + i, 8);
            if (!PlainWord<Form>(word))
                return false;
        }
        if (i == length)
            return true;
        std::memcpy(&word, s + length - 8, 8);
        return PlainWord<Form>(word);
    }
    if (length >= 4)
    {
        std::uint32_t low, high;
        std::memcpy(&low, s, 4);
        std::memcpy(&high, s + length - 4, 4);
        return PlainWord<Form>(low | static_cast<std::uint64_t>(high) << 32);
    }
    word = cOnes * 'a';
    for (std::size_t i = 0; i < length; ++i)
        word = (word & ~(0xFFull << (8 * i))) | static_cast<std::uint64_t>(s[i]) << (8 * i);
    return PlainWord<Form>(word);
}

inline bool PlainText(int form, const unsigned char* s, std::size_t length)
{
    switch (form)
    {
    case cXmlValueForm:
        return PlainText<cXmlValueForm>(s, length);
    case cXmlNameForm:
        return PlainText<cXmlNameForm>(s, length);
    case cXmlCommentForm:
        return PlainText<cXmlCommentForm>(s, length);
    default:
        return PlainText<cJsonStringForm>(s, length);
    }
}

} // namespace Detail

// Scans length bytes of text in the given form and hands the result to sink:
// sink.Run(bytes, count, characters) for bytes kept as they are and
// sink.Put(bytes, count, characters) for replacements.
template <class Sink>
inline void Transform(int form, const char* text, std::size_t length, Sink& sink)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (Detail::PlainText(form, s, length))
    {
        if (length != 0)
            sink.Run(s, length, length);
        return;
    }
    const unsigned char* classes = cByteTables.Class[form];
    const bool xmlForm = form != cJsonStringForm;
    std::size_t i = 0, runStart = 0, runCharacters = 0;
    while (i < length)
    {
        // Most text is plain ASCII: skip it eight bytes at a time.
        while (i + 8 <= length && (classes[s[i]] | classes[s[i + 1]] | classes[s[i + 2]] | classes[s[i + 3]] |
                                   classes[s[i + 4]] | classes[s[i + 5]] | classes[s[i + 6]] | classes[s[i + 7]]) == 0)
        {
            i += 8;
            runCharacters += 8;
        }
        if (i >= length)
            break;
        const unsigned char c = classes[s[i]];
        if (c == cPlainByte)
        {
            ++i;
            ++runCharacters;
            continue;
        }
        if (c == cLeadByte)
        {
            std::size_t subpart = 1;
            const std::size_t n = ValidSequence(s + i, length - i, subpart);
            // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
            const bool forbidden = n == 3 && xmlForm && s[i] == 0xEF && s[i + 1] == 0xBF && s[i + 2] >= 0xBE;
            if (n != 0 && !forbidden)
            {
                i += n;
                ++runCharacters;
                continue;
            }
            if (i > runStart)
                sink.Run(s + runStart, i - runStart, runCharacters);
            sink.Put(reinterpret_cast<const unsigned char*>(cReplacementCharacter), 3, 1);
            i += n != 0 ? n : subpart;
        }
        else if (c == cHyphenByte)
        {
            if (i > 0 && s[i - 1] == '-')
            {
                if (i > runStart)
                    sink.Run(s + runStart, i - runStart, runCharacters);
                sink.Put(reinterpret_cast<const unsigned char*>(" "), 1, 1);
                runStart = i;
                runCharacters = 0;
            }
            ++i;
            ++runCharacters;
            continue;
        }
        else
        {
            if (i > runStart)
                sink.Run(s + runStart, i - runStart, runCharacters);
            if (c == cEscapedByte)
            {
                const std::size_t n = cByteTables.ReplacementLength[form][s[i]];
                sink.Put(reinterpret_cast<const unsigned char*>(cByteTables.Replacement[form][s[i]]), n, n);
            }
            else
                sink.Put(reinterpret_cast<const unsigned char*>(cReplacementCharacter), 3, 1);
            ++i;
        }
        runStart = i;
        runCharacters = 0;
    }
    if (i > runStart)
        sink.Run(s + runStart, i - runStart, runCharacters);
}

// Copies count bytes. Most pieces of a report are a few bytes long, for which
// a call of memcpy costs more than the copy: those are moved by fixed-size
// (overlapping) loads and stores.
TARVEL_TEXT_INLINE void CopyBytes(char* out, const void* bytes, std::size_t count)
{
    const char* in = static_cast<const char*>(bytes);
    if (count >= 8 && count <= 16)
    {
        std::uint64_t a, b;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + count - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + count - 8, &b, 8);
    }
    else if (count >= 4 && count < 8)
    {
        std::uint32_t a, b;
        std::memcpy(&a, in, 4);
        std::memcpy(&b, in + count - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + count - 4, &b, 4);
    }
    else if (count < 4)
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = in[i];
    }
    else
        std::memcpy(out, in, count);
}

// Counts what Transform gives.
struct TarvelTextMeasure
{
    unsigned long long Characters = 0;
    unsigned long long Bytes = 0;
    bool Changed = false;
    void Run(const unsigned char*, std::size_t count, std::size_t characters)
    {
        Bytes += count;
        Characters += characters;
    }
    void Put(const unsigned char*, std::size_t count, std::size_t characters)
    {
        Bytes += count;
        Characters += characters;
        Changed = true;
    }
};

// Writes what Transform gives at Out, which has room for it.
struct TarvelTextWriter
{
    char* Out;
    void Run(const unsigned char* bytes, std::size_t count, std::size_t)
    {
        CopyBytes(Out, bytes, count);
        Out += count;
    }
    void Put(const unsigned char* bytes, std::size_t count, std::size_t)
    {
        CopyBytes(Out, bytes, count);
        Out += count;
    }
};

// Collects what Transform gives into a string.
struct TarvelTextString
{
    std::string Text;
    void Run(const unsigned char* bytes, std::size_t count, std::size_t)
    {
        Text.append(reinterpret_cast<const char*>(bytes), count);
    }
    void Put(const unsigned char* bytes, std::size_t count, std::size_t)
    {
        Text.append(reinterpret_cast<const char*>(bytes), count);
    }
};

// Room for the text of any number below.
constexpr std::size_t cNumberRoom = 32;

namespace Detail
{
constexpr char cDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";
} // namespace Detail

// value as "%d" gives it: the digit count first, then two digits a step
// from the end.
TARVEL_TEXT_INLINE unsigned int FormatInt(int value, char* out)
{
    char* p = out;
    unsigned int u = static_cast<unsigned int>(value);
    if (value < 0)
    {
        *p++ = '-';
        u = 0u - u;
    }
    const unsigned int digits = u < 10u           ? 1
                                : u < 100u        ? 2
                                : u < 1000u       ? 3
                                : u < 10000u      ? 4
                                : u < 100000u     ? 5
                                : u < 1000000u    ? 6
                                : u < 10000000u   ? 7
                                : u < 100000000u  ? 8
                                : u < 1000000000u ? 9
                                                  : 10;
    char* const end = p + digits;
    char* q = end;
    while (u >= 100u)
    {
        const unsigned int pair = 2u * (u % 100u);
        u /= 100u;
        q -= 2;
        q[0] = Detail::cDigitPairs[pair];
        q[1] = Detail::cDigitPairs[pair + 1];
    }
    if (u >= 10u)
    {
        q[-2] = Detail::cDigitPairs[2u * u];
        q[-1] = Detail::cDigitPairs[2u * u + 1];
    }
    else
        q[-1] = static_cast<char>('0' + u);
    return static_cast<unsigned int>(end - out);
}

namespace Detail
{

// The compiler's 128-bit integer, which holds the exact products of the
// digit scaling (marked as the extension it is).
__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t cPowersOfTen[20] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull,
                                            10000000000000000000ull};

// Whether the digits kept read back to the value: their distance to it
// (distance / denominator in units of the last digit kept) is below half of
// the value's spacing, which is unit / 2 in the same units, or a quarter of
// it below a power of two (where the spacing under the value is halved). A
// tie reads back to the value when its mantissa is even.
template <typename Wide>
inline bool DigitsReadBack(Wide remainder, Wide denominator, bool roundUp, Wide unit, std::uint64_t mantissa)
{
    const Wide distance = roundUp ? denominator - remainder : remainder;
    const bool below = !roundUp && distance != 0;
    const Wide twice = (below && mantissa == (1ull << 52) ? 4 : 2) * distance;
    return twice < unit || (twice == unit && (mantissa & 1) == 0);
}

// The value m x 2^e scaled by 10^scale, exactly: its integral part in
// digits (rounded half to even into roundUp, as printf rounds the exact
// binary value) and whether the rounded digits read back to the value.
// False when the scale is out of the range computed here.
inline bool ScaleDigits(std::uint64_t mantissa, int e, int scale, std::uint64_t& digits, bool& roundUp, bool& readsBack)
{
    if (scale > 19 || scale < -19)
        return false;
    if (e < 0 && e > -64 && scale >= 0 && scale <= 3)
    {
        // From 100 to 2^52 the scaled value fits in 64 bits.
        const std::uint64_t scaled = mantissa * cPowersOfTen[scale];
        const int shift = -e;
        const std::uint64_t whole = scaled >> shift;
        const std::uint64_t rest = scaled & ((1ull << shift) - 1);
        const std::uint64_t half = 1ull << (shift - 1);
        digits = whole;
        roundUp = rest > half || (rest == half && (whole & 1) != 0);
        readsBack = DigitsReadBack<std::uint64_t>(rest, 1ull << shift, roundUp, cPowersOfTen[scale], mantissa);
        return true;
    }
    UInt128 numerator = mantissa;
    UInt128 denominator = 1;
    if (e >= 0)
        numerator <<= e;
    if (scale >= 0)
        numerator *= cPowersOfTen[scale];
    else
        denominator = cPowersOfTen[-scale];
    UInt128 whole;
    UInt128 remainder;
    if (e < 0 && scale >= 0)
    {
        whole = numerator >> -e;
        remainder = numerator & ((static_cast<UInt128>(1) << -e) - 1);
        denominator = static_cast<UInt128>(1) << -e;
    }
    else
    {
        if (e < 0)
            denominator <<= -e;
        whole = numerator / denominator;
        remainder = numerator % denominator;
    }
    if (whole >= static_cast<UInt128>(cPowersOfTen[19]))
        return false;
    digits = static_cast<std::uint64_t>(whole);
    roundUp = 2 * remainder > denominator || (2 * remainder == denominator && (digits & 1) != 0);
    UInt128 unit = scale >= 0 ? cPowersOfTen[scale] : 1;
    if (e > 0)
        unit <<= e;
    readsBack = DigitsReadBack<UInt128>(remainder, denominator, roundUp, unit, mantissa);
    return true;
}

// A finite double between 2^-28 and 2^63 with the fewest significant digits
// from six on that read back, laid out as "%.Pg" lays out P digits: "%g"
// itself whenever its six digits read back. Computed exactly: the value is
// scaled to P digits with 64- or 128-bit integers. 0 when the value is
// outside that range, or needs more digits than computed here, or lies on
// a power of two whose six digits do not read back (the caller then
// formats it).
inline unsigned int FormatGeneralFast(double value, char* out)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((1ull << 52) - 1);
    char* p = out;
    if (negative)
        *p++ = '-';
    if (biased == 0 && mantissa == 0)
    {
        *p++ = '0';
        return static_cast<unsigned int>(p - out);
    }
    const int e = biased - 1075;   // value = mantissa x 2^e
    if (biased == 0 || e < -80 || e > 10)
        return 0;
    mantissa |= 1ull << 52;
    // 2^(e + 52) <= value < 2^(e + 53): the decimal exponent is this
    // estimate or the next one.
    int exponent = ((e + 52) * 78913) >> 18;
    std::uint64_t digits = 0;
    bool roundUp = false;
    bool readsBack = false;
    for (int attempt = 0;; ++attempt)
    {
        if (attempt == 3)
            return 0;
        if (!ScaleDigits(mantissa, e, 5 - exponent, digits, roundUp, readsBack))
            return 0;
        if (digits < 100000)
            --exponent;
        else if (digits >= 1000000)
            ++exponent;
        else
            break;
    }
    int precision = 6;
    if (!readsBack)
    {
        // Below a power of two the fewest digits that read back need not be
        // the nearest ones: left to the caller.
        if (mantissa == (1ull << 52))
            return 0;
        // The spacing is the same on both sides: the nearest P digits read
        // back as soon as any P digits do, and then so do the nearest P + 1.
        // Seven and eight digits (a count or a measure with a few decimals)
        // are tried first, then the fewest are searched by halves up to 17.
        int low = 7, high = 17;
        for (; low <= 8; ++low)
        {
            if (!ScaleDigits(mantissa, e, low - 1 - exponent, digits, roundUp, readsBack))
                return 0;
            if (readsBack)
            {
                precision = low;
                break;
            }
        }
        std::uint64_t keptDigits = digits;
        bool keptRoundUp = roundUp;
        if (precision != 6)
            high = low - 1;
        while (low <= high)
        {
            const int middle = (low + high) / 2;
            std::uint64_t tried = 0;
            bool triedRoundUp = false, triedReadsBack = false;
            if (!ScaleDigits(mantissa, e, middle - 1 - exponent, tried, triedRoundUp, triedReadsBack))
                return 0;
            if (triedReadsBack)
            {
                precision = middle;
                keptDigits = tried;
                keptRoundUp = triedRoundUp;
                high = middle - 1;
            }
            else
                low = middle + 1;
        }
        if (precision == 6)
            return 0;
        digits = keptDigits;
        roundUp = keptRoundUp;
    }
    std::uint64_t kept = digits + (roundUp ? 1 : 0);
    if (kept == cPowersOfTen[precision])
    {
        kept = cPowersOfTen[precision - 1];
        ++exponent;
    }
    // The digits two at a time from the end, with zeros after them that the
    // fixed-size copies below read and never count in; trailing zeros are
    // not written.
    char d[32] = {};
    if (precision == 6)
    {
        // Most values: six digits in 32 bits.
        const std::uint32_t six = static_cast<std::uint32_t>(kept);
        std::memcpy(d, cDigitPairs + 2 * (six / 10000), 2);
        std::memcpy(d + 2, cDigitPairs + 2 * (six / 100 % 100), 2);
        std::memcpy(d + 4, cDigitPairs + 2 * (six % 100), 2);
    }
    else
    {
        int i = precision;
        if (i & 1)
        {
            d[--i] = static_cast<char>('0' + kept % 10);
            kept /= 10;
        }
        while (i > 0)
        {
            const unsigned int pair = 2u * static_cast<unsigned int>(kept % 100);
            kept /= 100;
            i -= 2;
            std::memcpy(d + i, cDigitPairs + pair, 2);
        }
    }
    int last = precision - 1;
    while (last > 0 && d[last] == '0')
        --last;
    if (exponent < -4 || exponent >= precision)
    {
        *p++ = d[0];
        if (last > 0)
        {
            *p++ = '.';
            // At most 16 digits after the point; out has cNumberRoom bytes.
            std::memcpy(p, d + 1, 16);
            p += last;
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        *p++ = static_cast<char>('0' + magnitude / 10);
        *p++ = static_cast<char>('0' + magnitude % 10);
    }
    else if (exponent >= 0)
    {
        // The integral digits, then the point and the others: 17 at most
        // in all, copied 8 or 24 bytes at a time (out has cNumberRoom
        // bytes, p is at most one byte in).
        if (precision <= 7)
            std::memcpy(p, d, 8);
        else
            std::memcpy(p, d, 24);
        p += exponent + 1;
        if (last > exponent)
        {
            *p++ = '.';
            const int rest = last - exponent;
            if (rest <= 8 && (p - out) + 8 <= static_cast<std::ptrdiff_t>(cNumberRoom))
                std::memcpy(p, d + exponent + 1, 8);
            else
                std::memcpy(p, d + exponent + 1, static_cast<std::size_t>(rest));
            p += rest;
        }
    }
    else
    {
        // "0." and the zeros before the first digit (four at most).
        std::memcpy(p, "0.000000", 8);
        p += 1 - exponent;
        if (precision == 6)
            std::memcpy(p, d, 8);
        else
            std::memcpy(p, d, static_cast<std::size_t>(last + 1));
        p += last + 1;
    }
    return static_cast<unsigned int>(p - out);
}

} // namespace Detail

// value with the fewest significant digits, from six on, whose text reads
// back to the same double, laid out as "%g" lays out that many digits: the
// "%g" text itself whenever that one reads back (most values of a report),
// so that reports keep their bytes; "inf" and "nan" with their sign. Common
// magnitudes whose six digits read back are formatted exactly by integer
// arithmetic; the others by to_chars, whose shortest form is the fewest
// digits that read back and whose form with a precision is printf's. Neither
// needs a locale or a format string.
namespace Detail
{
// FormatDouble for the values that FormatGeneralFast leaves: kept out of
// line, so that the common case stays small where it is inlined.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
inline unsigned int FormatDoubleRare(double value, char* out)
{
    char* const end = out + cNumberRoom;
    if (value - value != 0.0)   // infinite or not a number
        return static_cast<unsigned int>(std::to_chars(out, end, value, std::chars_format::general, 6).ptr - out);
    // The shortest digits in their exponent form: "-d.ddde-XX".
    char shortest[cNumberRoom];
    const char* const shortestEnd = std::to_chars(shortest, shortest + sizeof shortest, value,
                                                  std::chars_format::scientific).ptr;
    char digits[cNumberRoom];
    int count = 0;
    const char* p = shortest;
    for (; p < shortestEnd && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    // Six digits or fewer: the six of "%g" read back too (they are the
    // nearest six-digit text, and six-digit texts lie far wider apart than
    // the double's spacing).
    if (count <= 6)
        return static_cast<unsigned int>(std::to_chars(out, end, value, std::chars_format::general, 6).ptr - out);
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), shortestEnd, exponent);
    // "%.Pg" with P = count: the exponent form outside [-4, P), else the
    // plain form; the last shortest digit is not 0, so nothing is trimmed.
    if (exponent < -4 || exponent >= count)
    {
        std::memcpy(out, shortest, static_cast<std::size_t>(shortestEnd - shortest));
        return static_cast<unsigned int>(shortestEnd - shortest);
    }
    char* q = out;
    if (value < 0)
        *q++ = '-';
    if (exponent >= 0)
    {
        std::memcpy(q, digits, static_cast<std::size_t>(exponent + 1));
        q += exponent + 1;
        if (count > exponent + 1)
        {
            *q++ = '.';
            std::memcpy(q, digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
            q += count - exponent - 1;
        }
    }
    else
    {
        *q++ = '0';
        *q++ = '.';
        for (int i = -1; i > exponent; --i)
            *q++ = '0';
        std::memcpy(q, digits, static_cast<std::size_t>(count));
        q += count;
    }
    return static_cast<unsigned int>(q - out);
}
} // namespace Detail

inline unsigned int FormatDouble(double value, char* out)
{
    const unsigned int length = Detail::FormatGeneralFast(value, out);
    return length != 0 ? length : Detail::FormatDoubleRare(value, out);
}

#if defined(__SSE2__)
namespace Detail
{

// The bytes of a 16-byte block that the form would not keep as they are
// (one bit per byte): below U+0020 or not ASCII (negative as signed bytes),
// and the form's special characters.
template <int Form>
inline unsigned int SpecialBytes(__m128i block)
{
    __m128i found = _mm_cmplt_epi8(block, _mm_set1_epi8(0x20));
    if (Form == 0)   // cXmlValueForm
        found = _mm_or_si128(
            _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8('<')))),
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('>')),
                         _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(block, _mm_set1_epi8('\'')))));
    else if (Form == 2)   // cXmlCommentForm
        found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8('-')));
    else if (Form == 3)   // cJsonStringForm
        found = _mm_or_si128(_mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                             _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                          _mm_cmpeq_epi8(block, _mm_set1_epi8('/'))));
    return static_cast<unsigned int>(_mm_movemask_epi8(found));
}

} // namespace Detail
#endif

// Writes length bytes of text in the form at out, which has room for the
// escaped text and for at least 16 bytes, and answers the end of what was
// written. A text that needs no change (most names and values) is copied
// whole after a check of 16 bytes at a time (of 8 bytes where SSE2 is
// missing); only the others go through the full scan.
template <int Form>
TARVEL_TEXT_INLINE char* PutText(char* out, const char* text, std::size_t length)
{
#if defined(__SSE2__)
    if (length == 0)
        return out;
    if (length <= 16)
    {
        // Copied first and checked where it landed: a short text may end
        // anywhere, the room at out does not (the bytes past the copy are
        // masked out).
        CopyBytes(out, text, length);
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        if ((Detail::SpecialBytes<Form>(block) & ((1u << length) - 1u)) == 0)
            return out + length;
    }
    else
    {
        unsigned int found = 0;
        std::size_t i = 0;
        for (; i + 16 <= length && found == 0; i += 16)
            found = Detail::SpecialBytes<Form>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        if (found == 0 && i < length)
            found = Detail::SpecialBytes<Form>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + length - 16)));
        if (found == 0)
        {
            std::memcpy(out, text, length);
            return out + length;
        }
    }
#else
    if (Detail::PlainText<Form>(reinterpret_cast<const unsigned char*>(text), length))
    {
        CopyBytes(out, text, length);
        return out + length;
    }
#endif
    TarvelTextWriter writer{out};
    Transform(Form, text, length, writer);
    return writer.Out;
}

inline char* PutText(char* out, const char* text, std::size_t length, int form)
{
    switch (form)
    {
    case cXmlValueForm:
        return PutText<cXmlValueForm>(out, text, length);
    case cXmlNameForm:
        return PutText<cXmlNameForm>(out, text, length);
    case cXmlCommentForm:
        return PutText<cXmlCommentForm>(out, text, length);
    default:
        return PutText<cJsonStringForm>(out, text, length);
    }
}

// Writes text as it is at out and answers the end.
TARVEL_TEXT_INLINE char* PutAsIs(char* out, const char* text, std::size_t length)
{
    CopyBytes(out, text, length);
    return out + length;
}

inline char* PutAsIs(char* out, const QelUnicodeString& text)
{
    return PutAsIs(out, text.View().data(), text.View().size());
}

// Writes a lexical constant of the writers given as a literal (the same text
// as the buffer's constant of that name): its length is known when
// compiling, so the copy is a few stores.
template <std::size_t N>
TARVEL_TEXT_INLINE char* PutLiteral(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

// The largest of the given byte counts (the most of a writer call's
// largest piece), without the loop of an initializer list.
inline unsigned long long Largest(unsigned long long a)
{
    return a;
}

template <class... Rest>
inline unsigned long long Largest(unsigned long long a, unsigned long long b, Rest... rest)
{
    return Largest(a > b ? a : b, static_cast<unsigned long long>(rest)...);
}

// Most bytes a text of length bytes can take in a form (an escaped byte
// gives at most 6: "&quot;", "\u001F"). Writers that write a call's pieces
// directly count each of their lexical constants and formatted numbers as
// cNumberRoom bytes, which none of them exceeds.
inline unsigned long long MostBytes(std::size_t length)
{
    return 6ull * length;
}

// Number of characters of valid UTF-8 text (its bytes that do not continue
// a sequence).
inline unsigned long long CountCharacters(const char* text, std::size_t length)
{
    unsigned long long characters = 0;
    for (std::size_t i = 0; i < length; ++i)
        characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return characters;
}

} // namespace TarvelStreamText

// One text of a writer call: fixed or formatted text appended as it is, or a
// caller's text escaped in one of the forms above.
struct TarvelStreamPiece
{
    static constexpr int cAsIs = -1;
    const char* Bytes;
    std::size_t Length;
    int Form;
};

// The pieces of one writer call, appended in order by
// TarvelStreamBuffer::_appendPieces.
class TarvelStreamPieces
{
public:
    static constexpr int cMostPieces = 12;

    TarvelStreamPieces& Add(const QelUnicodeString& text, int form = TarvelStreamPiece::cAsIs)
    {
        const std::string_view bytes = text.View();
        return Add(bytes.data(), bytes.size(), form);
    }
    TarvelStreamPieces& Add(const char* bytes, std::size_t length, int form = TarvelStreamPiece::cAsIs)
    {
        if (Count < cMostPieces)
        {
            Items[Count++] = TarvelStreamPiece{bytes, length, form};
            // An escaped byte gives at most 6 bytes ("&quot;", "\u001F"):
            // the most bytes this piece can take.
            const unsigned long long most = form == TarvelStreamPiece::cAsIs ? length : 6ull * length;
            Bound += most;
            Largest = most > Largest ? most : Largest;
        }
        return *this;
    }

    TarvelStreamPiece Items[cMostPieces];
    int Count = 0;
    // The sum and the largest of the pieces' most bytes.
    unsigned long long Bound = 0;
    unsigned long long Largest = 0;
};

#endif

#ifndef QEL_UTF8_H
#define QEL_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

// Length of the longest valid UTF-8 start of the bytes (length when all of
// them are valid).
std::size_t QelUtf8ValidPrefix(const char* bytes, std::size_t length) noexcept;

// Appends bytes to out as valid UTF-8: each maximal invalid subsequence
// becomes U+FFFD. May throw std::bad_alloc (callers catch it).
void QelAppendValidUtf8(std::string& out, const char* bytes, std::size_t length);

// Appends the UTF-8 form of a code point; surrogates and values past
// U+10FFFF become U+FFFD. May throw std::bad_alloc.
void QelAppendCodePoint(std::string& out, unsigned int codePoint);

// Writes the UTF-8 form of a code point (as QelAppendCodePoint) into out;
// answers its length (1 to 4).
std::size_t QelEncodeCodePoint(unsigned int codePoint, char out[4]) noexcept;

// Number of code points of valid UTF-8 text.
int QelUtf8CountChars(const char* bytes, std::size_t length) noexcept;

// Byte offset of character index (clipped to the text) in valid UTF-8 text.
std::size_t QelUtf8Offset(std::string_view text, int index) noexcept;

// Decodes the code point at byte offset (valid UTF-8) and advances offset.
unsigned int QelUtf8Decode(std::string_view text, std::size_t& offset) noexcept;

#endif

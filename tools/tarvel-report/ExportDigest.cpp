/*
 * Computes a 128-bit digest of a byte stream with the block, tail and closing steps of MurmurHash3
 * (x64), and offers it for whole files. Add mixes full 16-byte blocks into two running halves and
 * keeps the rest pending; Hex mixes in that rest and the total length, then writes both halves as
 * text. DigestFile feeds a file through the two in chunks.
 */
#include "ExportDigest.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace tarvel_report
{
namespace
{
constexpr std::uint64_t cC1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t cC2 = 0x4cf5ad432745937fULL;

// r must lie between 1 and 63, as a shift by 64 is undefined.
inline std::uint64_t Rotate(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

inline std::uint64_t Final(std::uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Little-endian 64-bit word at bytes, whatever the host's byte order.
inline std::uint64_t Word(const unsigned char* bytes, std::size_t count = 8)
{
    // Bytes beyond count stay zero: 01 02 gives 0x0201. A count above 8 would shift too far.
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return word;
}

inline void Append(std::string& out, std::uint64_t value)
{
    static const char digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += digits[(value >> shift) & 0xF];
}
} // namespace

// The order counts: _h1 takes in the old _h2, then _h2 takes in the new _h1.
void ExportDigest::_block(const unsigned char* block)
{
    std::uint64_t k1 = Word(block);
    std::uint64_t k2 = Word(block + 8);
    k1 *= cC1;
    k1 = Rotate(k1, 31);
    k1 *= cC2;
    _h1 ^= k1;
    _h1 = Rotate(_h1, 27);
    _h1 += _h2;
    _h1 = _h1 * 5 + 0x52dce729;
    k2 *= cC2;
    k2 = Rotate(k2, 33);
    k2 *= cC1;
    _h2 ^= k2;
    _h2 = Rotate(_h2, 31);
    _h2 += _h1;
    _h2 = _h2 * 5 + 0x38495ab5;
}

// The digest does not depend on how the bytes are split over calls. Between calls fewer than 16
// bytes are pending: with 10 pending, adding 20 takes 6 to fill a block and leaves 14.
void ExportDigest::Add(const void* bytes, std::size_t length)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    _length += length;
    if (_pendingLength > 0)
    {
        const std::size_t take = std::min(length, 16 - _pendingLength);
        std::memcpy(_pending + _pendingLength, data, take);
        _pendingLength += take;
        data += take;
        length -= take;
        if (_pendingLength < 16)
            return;
        _block(_pending);
        _pendingLength = 0;
    }
    for (; length >= 16; data += 16, length -= 16)
        _block(data);
    std::memcpy(_pending, data, length);
    _pendingLength = length;
}

// Closes the digest in place, so it is to be called once, after the last Add.
std::string ExportDigest::Hex()
{
    const std::size_t tail = _pendingLength;
    // A tail of 11 bytes puts bytes 8 to 10 into k2 and the first 8 into k1.
    if (tail > 8)
    {
        std::uint64_t k2 = Word(_pending + 8, tail - 8);
        k2 *= cC2;
        k2 = Rotate(k2, 33);
        k2 *= cC1;
        _h2 ^= k2;
    }
    if (tail > 0)
    {
        std::uint64_t k1 = Word(_pending, tail < 8 ? tail : 8);
        k1 *= cC1;
        k1 = Rotate(k1, 31);
        k1 *= cC2;
        _h1 ^= k1;
    }
    _pendingLength = 0;
    // Zero bytes in the tail change neither half, so only the length tells one from two of them.
    _h1 ^= _length;
    _h2 ^= _length;
    _h1 += _h2;
    _h2 += _h1;
    _h1 = Final(_h1);
    _h2 = Final(_h2);
    _h1 += _h2;
    _h2 += _h1;
    std::string out;
    out.reserve(32);
    Append(out, _h1);
    Append(out, _h2);
    return out;
}

bool DigestFile(const std::string& path, std::string& hex, std::string& error)
{
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = std::strerror(errno ? errno : ENOENT);
        return false;
    }
    constexpr std::size_t cChunk = 256 * 1024;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[cChunk]);
    if (!buffer)
    {
        std::fclose(file);
        error = std::strerror(ENOMEM);
        return false;
    }
    ExportDigest digest;
    std::size_t read = 0;
    while ((read = std::fread(buffer.get(), 1, cChunk, file)) > 0)
        digest.Add(buffer.get(), read);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int cause = errno;
    std::fclose(file);
    if (failed)
    {
        error = std::strerror(cause ? cause : EIO);
        return false;
    }
    hex = digest.Hex();
    return true;
}
} // namespace tarvel_report

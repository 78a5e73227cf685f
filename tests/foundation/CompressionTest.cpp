/*
 * Checks a zlib-based compressor and its restoring counterpart with round trips, bad arguments,
 * damaged blocks and output limits. Sample makes repeatable data and Compress packs it; tests then
 * restore the block or damage it and expect a refusal. The compressor's length argument carries
 * the buffer's capacity in and the packed size out. A successful restore hands over an array that
 * the caller frees with delete[], while a refusal has to leave a null pointer and length 0.
 */
#include <TarvelModel/QelCompression.h>
#include <TarvelModel/QelResult.h>

#include "QelCompressionInternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <zlib.h>

namespace
{
// Packs into a buffer of the size promised by the bound function, then trims it to the length
// written. A failure is recorded without stopping the test and gives an empty vector.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& data, int level = 3)
{
    unsigned long bound = QelSysCompressBound(data.size());
    std::vector<unsigned char> out(bound);
    unsigned long length = bound;
    int rc = QelSysCompressEx(data.data(), data.size(), level, out.data(), length);
    EXPECT_EQ(rc, 0);
    out.resize(rc == 0 ? length : 0);
    return out;
}

// Repeatable test data: the generator starts from a fixed number, so the same n gives the same
// bytes in every run.
std::vector<unsigned char> Sample(std::size_t n)
{
    std::vector<unsigned char> data(n);
    unsigned int x = 12345;
    for (std::size_t i = 0; i < n; ++i)
    {
        // Unsigned arithmetic wraps on overflow by definition. The top byte is used below because
        // the low bits of such a generator repeat quickly.
        x = x * 1103515245u + 12345u;
        // Half text-like, half noise: both compressible paths are used.
        data[i] = i % 2 ? static_cast<unsigned char>('a' + (i / 7) % 26) : static_cast<unsigned char>(x >> 24);
    }
    return data;
}

// Expects a refusal that allocated nothing.
void ExpectRefused(const unsigned char* source, unsigned long length, unsigned long limit = QelSysUncompressLimit)
{
    // Any address that is not null will do as a start value; it is compared, not read through.
    unsigned char* target = reinterpret_cast<unsigned char*>(&length); // must be reset
    unsigned long targetLength = 99;
    int rc = QelSysUncompressLimited(source, length, limit, target, targetLength);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(targetLength, 0u);
}
} // namespace

TEST(Compression, RoundTrip)
{
    // Empty input still has to yield a block, and 300000 bytes exceed the 32 KiB window that
    // deflate looks back over.
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(1000), std::size_t(300000)})
    {
        SCOPED_TRACE(n);
        std::vector<unsigned char> data = Sample(n);
        std::vector<unsigned char> packed = Compress(data);
        ASSERT_FALSE(packed.empty());
        EXPECT_LE(packed.size(), QelSysCompressBound(n));
        unsigned char* target = nullptr;
        unsigned long length = 0;
        ASSERT_EQ(QelSysUncompressEx(packed.data(), packed.size(), target, length), 0);
        ASSERT_EQ(length, n);
        // An empty result may come with a null pointer, which must not reach memcmp.
        ASSERT_TRUE(n == 0 || target != nullptr);
        EXPECT_TRUE(n == 0 || std::memcmp(target, data.data(), n) == 0);
        delete[] target;
    }
    // Every level gives a block that restores.
    std::vector<unsigned char> data = Sample(5000);
    // Level 0 stores without compressing, so its block is larger than the data and still has to
    // fit the bound.
    for (int level = 0; level <= 9; ++level)
    {
        std::vector<unsigned char> packed = Compress(data, level);
        unsigned char* target = nullptr;
        unsigned long length = 0;
        ASSERT_EQ(QelSysUncompressEx(packed.data(), packed.size(), target, length), 0) << level;
        EXPECT_EQ(length, data.size());
        delete[] target;
    }
}

TEST(Compression, CompressRefusesBadArguments)
{
    std::vector<unsigned char> data = Sample(1000);
    std::vector<unsigned char> out(QelSysCompressBound(data.size()));
    unsigned long length = out.size();
    // Each call has one bad argument among good ones, so the refusal can be traced to it.
    EXPECT_LT(QelSysCompressEx(data.data(), data.size(), 10, out.data(), length), 0);
    EXPECT_LT(QelSysCompressEx(data.data(), data.size(), -1, out.data(), length), 0);
    EXPECT_LT(QelSysCompressEx(nullptr, data.size(), 3, out.data(), length), 0);
    EXPECT_LT(QelSysCompressEx(data.data(), data.size(), 3, nullptr, length), 0);
    // Half of the 1000 bytes are noise that hardly shrinks, so ten bytes cannot hold the block.
    length = 10; // far too small
    EXPECT_LT(QelSysCompressEx(data.data(), data.size(), 3, out.data(), length), 0);
}

TEST(Compression, CorruptAndTruncatedInputIsRefused)
{
    std::vector<unsigned char> data = Sample(20000);
    std::vector<unsigned char> packed = Compress(data);
    // Keeps the cut positions and the flipped byte at 10 inside the block.
    ASSERT_GT(packed.size(), 16u);

    ExpectRefused(nullptr, 10);
    ExpectRefused(packed.data(), 0);
    // A zlib block has a two-byte header and a four-byte checksum at the end. The cuts leave half
    // a header, the header alone, half the block, everything but the checksum, and all but its
    // last byte.
    for (std::size_t cut : {std::size_t(1), std::size_t(2), packed.size() / 2, packed.size() - 4, packed.size() - 1})
    {
        SCOPED_TRACE(cut);
        ExpectRefused(packed.data(), cut);
    }
    const struct
    {
        const char* name;
        std::size_t at;
    } flips[] = {{"header", 0}, {"flag byte", 1}, {"body", 10}, {"checksum", 0}};
    for (const auto& f : flips)
    {
        SCOPED_TRACE(f.name);
        std::vector<unsigned char> bad = packed;
        // The checksum position depends on the block's size, so the 0 in the table is replaced
        // here by the last byte.
        std::size_t at = std::strcmp(f.name, "checksum") == 0 ? bad.size() - 1 : f.at;
        // Exclusive-or with a nonzero value is certain to change the byte. It is applied to a
        // fresh copy, so damages do not add up.
        bad[at] ^= 0x5A;
        ExpectRefused(bad.data(), bad.size());
    }
    const unsigned char garbage[] = "this is not a zlib stream at all";
    ExpectRefused(garbage, sizeof garbage);
}

TEST(Compression, OutputPastTheLimitIsRefused)
{
    std::vector<unsigned char> data(5000, 'z');
    std::vector<unsigned char> packed = Compress(data);
    unsigned char* target = nullptr;
    unsigned long length = 0;
    // The limit is inclusive: 5000 bytes pass at 5000 and are refused at 4999.
    ASSERT_EQ(QelSysUncompressLimited(packed.data(), packed.size(), 5000, target, length), 0);
    EXPECT_EQ(length, 5000u);
    delete[] target;
    ExpectRefused(packed.data(), packed.size(), 4999);
    ExpectRefused(packed.data(), packed.size(), 100);
    EXPECT_EQ(QelSysUncompressLimit, 256ul * 1024ul * 1024ul);
}

// A small hostile block (a few hundred KiB of zlib that restores to 257 MiB
// of zeros) is refused by the public call.
TEST(Compression, ZlibBombIsRefused)
{
    z_stream stream;
    // Zeroed allocator fields make zlib use its own defaults, so this has to come before the
    // initialisation.
    std::memset(&stream, 0, sizeof stream);
    // Run-length matching packs zeros as tightly as level 9, much faster.
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> bomb;
    std::vector<unsigned char> chunk(1 << 16);
    for (int mib = 0; mib < 257; ++mib)
    {
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(zeros.size());
        // 257 rounds of 1 MiB go one past the 256 MiB limit. Only the last round may finish the
        // stream.
        int flush = mib == 256 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do
        {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            rc = deflate(&stream, flush);
            ASSERT_NE(rc, Z_STREAM_ERROR);
            // Appends the used part of the chunk. The loop repeats while the chunk was filled
            // completely, because more output may be waiting, and on the last round until the end
            // of the stream is reported.
            bomb.insert(bomb.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    deflateEnd(&stream);
    // The block itself stays under 1 MiB, so only its restored size can be the reason for the
    // refusal.
    ASSERT_LT(bomb.size(), 1u << 20);

    unsigned char* target = reinterpret_cast<unsigned char*>(&stream);
    unsigned long length = 7;
    EXPECT_LT(QelSysUncompressEx(bomb.data(), bomb.size(), target, length), 0);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(length, 0u);
}

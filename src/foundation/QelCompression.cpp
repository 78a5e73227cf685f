/*
 * Compresses and expands memory blocks in the zlib format and turns zlib's codes into QEL results.
 * Compression writes into a buffer of the caller, which QelSysCompressBound helps to size.
 * Expansion allocates its own buffer, since the final size is not known beforehand, and refuses
 * output above a limit.
 */
#include <TarvelModel/QelCompression.h>
#include <TarvelModel/QelResult.h>

#include "QelCompressionInternal.h"

#include <climits>
#include <cstring>
#include <new>
#include <zlib.h>

unsigned long QelSysCompressBound(unsigned long length)
{
    return compressBound(static_cast<uLong>(length));
}

// targetLength is the room in target on entry and the bytes written on success; a failure leaves
// it unchanged. Levels run from 0 to 9, so zlib's default level of -1 is refused.
int QelSysCompressEx(const unsigned char* source, unsigned long length, int level, unsigned char* target,
                     unsigned long& targetLength)
{
    if ((!source && length > 0) || !target || level < 0 || level > 9)
        return QEL_E_INVALIDARG;
    uLongf produced = static_cast<uLongf>(targetLength);
    // An empty input may come with a null source; zlib still gets a valid pointer.
    int rc = compress2(target, &produced, source ? source : reinterpret_cast<const Bytef*>(""),
                       static_cast<uLong>(length), level);
    // Z_BUF_ERROR means that target is too small, which counts as an argument error.
    if (rc != Z_OK)
        return rc == Z_BUF_ERROR ? QEL_E_INVALIDARG : QEL_E_FAIL;
    targetLength = static_cast<unsigned long>(produced);
    return QEL_S_OK;
}

int QelSysUncompressLimited(const unsigned char* source, unsigned long length, unsigned long limit,
                            unsigned char*& target, unsigned long& targetLength)
{
    target = nullptr;
    targetLength = 0;
    // zlib takes the input size as an unsigned int, so a longer input could not be passed in one
    // piece.
    if (!source || length == 0 || length > UINT_MAX)
        return QEL_E_INVALIDARG;

    z_stream stream;
    // inflateInit reads the allocator and input fields, so they must be set beforehand; null
    // allocators select zlib's own.
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        return QEL_E_FAIL;
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = static_cast<uInt>(length);

    // Start from a guess of four times the input and double as needed, but
    // never past the limit (plus one byte, to see that the limit is passed).
    unsigned long capacity = length < (1ul << 20) ? length * 4 : length;
    if (capacity < 256)
        capacity = 256;
    // For 400 input bytes and a limit of 1000, the guess of 1600 is cut to 1001.
    if (capacity > limit + 1)
        capacity = limit + 1;
    unsigned char* out = new (std::nothrow) unsigned char[capacity];
    if (!out)
    {
        inflateEnd(&stream);
        return QEL_E_FAIL;
    }
    unsigned long produced = 0;
    int result = QEL_E_FAIL;
    for (;;)
    {
        if (produced == capacity)
        {
            // The buffer already has the extra byte and it is filled, so the output is over the
            // limit.
            if (capacity > limit)
            {
                result = QEL_E_INVALIDARG; // more output than allowed
                break;
            }
            unsigned long grown = capacity * 2;
            // The second test catches a doubling that wrapped around.
            if (grown > limit + 1 || grown < capacity)
                grown = limit + 1;
            unsigned char* bigger = new (std::nothrow) unsigned char[grown];
            if (!bigger)
                break;
            // inflate keeps its own state, so it can go on in the new block once the bytes
            // produced so far are moved.
            std::memcpy(bigger, out, produced);
            delete[] out;
            out = bigger;
            capacity = grown;
        }
        unsigned long room = capacity - produced;
        stream.next_out = out + produced;
        // avail_out is an unsigned int; a larger room is filled over several passes.
        stream.avail_out = static_cast<uInt>(room > UINT_MAX ? UINT_MAX : room);
        uInt before = stream.avail_out;
        int rc = inflate(&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;
        if (rc == Z_STREAM_END)
        {
            // The stream can end right in the extra byte, which is still one too many.
            if (produced > limit)
                result = QEL_E_INVALIDARG;
            else
                result = QEL_S_OK;
            break;
        }
        if (rc == Z_OK)
            continue;
        if (rc == Z_BUF_ERROR && stream.avail_out == 0)
            continue; // needs more room
        // Z_BUF_ERROR with room left: the input ended before the stream did.
        result = rc == Z_MEM_ERROR ? QEL_E_FAIL : QEL_E_INVALIDARG;
        break;
    }
    inflateEnd(&stream);
    if (result != QEL_S_OK)
    {
        delete[] out;
        return result;
    }
    // The caller now owns the array, which came from new[]. On failure target stays null and
    // targetLength 0.
    target = out;
    targetLength = produced;
    return QEL_S_OK;
}

int QelSysUncompressEx(const unsigned char* source, unsigned long length, unsigned char*& target,
                       unsigned long& targetLength)
{
    return QelSysUncompressLimited(source, length, QelSysUncompressLimit, target, targetLength);
}

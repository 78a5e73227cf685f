/*
 * Holds a byte array in one heap block that the object owns. The block is null exactly when the
 * length is 0, and the methods keep these two in step. It comes from malloc, not new, because
 * Resize uses realloc on it. CopyFromBuffer grows the array through Resize.
 */
#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelResult.h>

#include <climits>
#include <cstdlib>
#include <cstring>

QelBinary::QelBinary() : _bytes(nullptr), _length(0)
{
}

// A null source gives zero bytes. A length of 0 or less, or a failed allocation, leaves the object
// empty.
QelBinary::QelBinary(int length, const unsigned char* bytes) : _bytes(nullptr), _length(0)
{
    if (length <= 0)
        return;
    _bytes = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (!_bytes)
        return;
    if (bytes)
        std::memcpy(_bytes, bytes, static_cast<std::size_t>(length));
    else
        std::memset(_bytes, 0, static_cast<std::size_t>(length));
    _length = length;
}

QelBinary::QelBinary(const QelBinary& other) : QelBinary(other._length, other._bytes)
{
}

QelBinary::~QelBinary()
{
    std::free(_bytes);
}

QelBinary& QelBinary::operator=(const QelBinary& other)
{
    if (this == &other)
        return *this;
    // Handled apart because malloc(0) may return null, which would look like a lack of memory.
    if (other._length == 0)
    {
        std::free(_bytes);
        _bytes = nullptr;
        _length = 0;
        return *this;
    }
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(other._length)));
    if (!copy)
        return *this; // no memory: unchanged
    std::memcpy(copy, other._bytes, static_cast<std::size_t>(other._length));
    std::free(_bytes);
    _bytes = copy;
    _length = other._length;
    return *this;
}

int QelBinary::operator==(const QelBinary& other) const
{
    if (_length != other._length)
        return 0;
    // The length test comes first so that memcmp is not given the null pointers of two empty
    // arrays.
    return _length == 0 || std::memcmp(_bytes, other._bytes, static_cast<std::size_t>(_length)) == 0 ? 1 : 0;
}

int QelBinary::getLength() const
{
    return _length;
}

const unsigned char* QelBinary::getArray() const
{
    return _length ? _bytes : nullptr;
}

unsigned char* QelBinary::getArray()
{
    return _length ? _bytes : nullptr;
}

int QelBinary::Resize(int length)
{
    if (length < 0)
        return QEL_E_INVALIDARG;
    if (length == _length)
        return QEL_S_OK;
    // Freed explicitly, as realloc with size 0 has no dependable result.
    if (length == 0)
    {
        std::free(_bytes);
        _bytes = nullptr;
        _length = 0;
        return QEL_S_OK;
    }
    // Kept in a separate pointer: when realloc fails, the old block is still valid and still
    // owned.
    void* grown = std::realloc(_bytes, static_cast<std::size_t>(length));
    if (!grown)
        return QEL_E_FAIL;
    _bytes = static_cast<unsigned char*>(grown);
    // Growing from 4 to 10 bytes clears bytes 4 to 9.
    if (length > _length)
        std::memset(_bytes + _length, 0, static_cast<std::size_t>(length - _length));
    _length = length;
    return QEL_S_OK;
}

int QelBinary::CopyFromBuffer(const unsigned char* bytes, int offset, int length)
{
    if (offset < 0 || length < 0 || (length > 0 && !bytes))
        return QEL_E_INVALIDARG;
    // Nothing to copy, so the array does not grow even if offset lies past its end.
    if (length == 0)
        return QEL_S_OK;
    // Written as a subtraction because offset + length could overflow an int.
    if (offset > INT_MAX - length)
        return QEL_E_INVALIDARG;
    int end = offset + length;
    // Writing 4 bytes at offset 6 into 8 bytes resizes to 10. If offset lies past the old end,
    // Resize has filled the gap with zeros.
    if (end > _length)
    {
        int rc = Resize(end);
        if (rc < 0)
            return rc;
    }
    std::memmove(_bytes + offset, bytes, static_cast<std::size_t>(length));
    return QEL_S_OK;
}

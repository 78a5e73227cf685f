#ifndef QEL_BINARY_H
#define QEL_BINARY_H

#include <TarvelModel/TarvelExport.h>

/// Owned bytes. Allocation never throws: an operation that cannot allocate
/// answers a negative code and leaves the bytes as they were.
class TARVEL_EXPORT QelBinary
{
public:
    /// No bytes.
    QelBinary();
    /// A copy of length bytes (zeros when bytes is null); no bytes for a
    /// length of 0 or less or when memory cannot be had.
    QelBinary(int length, const unsigned char* bytes);
    /// A copy of the bytes of other (none when memory cannot be had).
    QelBinary(const QelBinary& other);
    ~QelBinary();
    /// Takes a copy of the bytes of other (unchanged when memory cannot be had).
    QelBinary& operator=(const QelBinary& other);

    /// 1 when both hold the same bytes, else 0.
    int operator==(const QelBinary& other) const;

    /// The number of bytes held; 0 when empty, getArray then answering null.
    int getLength() const;
    ///@{
    /// Null while the length is 0.
    const unsigned char* getArray() const;
    unsigned char* getArray();
    ///@}

    /// Sets the length; bytes kept are the first ones, new bytes are zero.
    /// 0 when done, negative when memory cannot be had (unchanged).
    int Resize(int length);
    /// Copies length bytes to position offset, growing the binary when they
    /// pass its end. 0 when done, negative on a bad argument or no memory.
    int CopyFromBuffer(const unsigned char* bytes, int offset, int length);

private:
    unsigned char* _bytes;
    int _length;
};

#endif

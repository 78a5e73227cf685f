#ifndef QEL_BINARY_H
#define QEL_BINARY_H

#include <TarvelModel/TarvelExport.h>

/// Owned bytes. Allocation never throws: an operation that cannot allocate
/// answers a negative code and leaves the bytes as they were.
class TARVEL_EXPORT QelBinary
{
public:
    QelBinary();
    QelBinary(int length, const unsigned char* bytes);   ///< copies the bytes
    QelBinary(const QelBinary& other);
    ~QelBinary();
    QelBinary& operator=(const QelBinary& other);

    int operator==(const QelBinary& other) const;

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

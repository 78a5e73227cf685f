#ifndef QEL_HASH_CODE_COLLEC_H
#define QEL_HASH_CODE_COLLEC_H

#include <TarvelModel/TarvelExport.h>

/// Base of the hash collections.
class TARVEL_EXPORT QelHashCodeCollec
{
public:
    /// The 32-bit hash of an item's key.
    typedef unsigned int (*HashFunction)(const void* item);
    /// 0 when the two items have the same key, nonzero otherwise.
    typedef int (*CompareFunction)(const void* a, const void* b);

    virtual ~QelHashCodeCollec();

    /// The smallest prime at least n (2 for any n below 3).
    static int UpToNiceModulo(int n);
};

#endif

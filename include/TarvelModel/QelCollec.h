#ifndef QEL_COLLEC_H
#define QEL_COLLEC_H

#include <TarvelModel/TarvelExport.h>

/// Common vocabulary of the platform collections.
class TARVEL_EXPORT QelCollec
{
public:
    /// What RemoveAll does with the storage of a list.
    enum MemoryHandling
    {
        KeepMemory = 0,   ///< keep the allocated room for reuse
        FreeMemory = 1    ///< release the room
    };
};

#endif

#ifndef QEL_BASE_UNKNOWN_H
#define QEL_BASE_UNKNOWN_H

#include <TarvelModel/TarvelExport.h>

/// Reference-counted base of application objects. A new object holds one
/// reference; Release of the last one destroys it.
class TARVEL_EXPORT QelBaseUnknown
{
public:
    /// An object holding one reference.
    QelBaseUnknown();
    /// Adds one reference; answers the count.
    virtual unsigned long AddRef();
    virtual unsigned long Release();       ///< the count left

protected:
    virtual ~QelBaseUnknown();

private:
    QelBaseUnknown(const QelBaseUnknown&) = delete;
    QelBaseUnknown& operator=(const QelBaseUnknown&) = delete;
    unsigned long _references;
};

#endif

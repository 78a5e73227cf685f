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
    /// Gives up one reference; answers the count left. The last one destroys
    /// the object; a Release past it does nothing and answers 0.
    virtual unsigned long Release();

protected:
    virtual ~QelBaseUnknown();

private:
    QelBaseUnknown(const QelBaseUnknown&) = delete;
    QelBaseUnknown& operator=(const QelBaseUnknown&) = delete;
    unsigned long _references;
};

#endif

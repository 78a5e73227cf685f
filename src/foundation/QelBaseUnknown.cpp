#include <TarvelModel/QelBaseUnknown.h>

QelBaseUnknown::QelBaseUnknown() : _references(1)
{
}

QelBaseUnknown::~QelBaseUnknown()
{
}

unsigned long QelBaseUnknown::AddRef()
{
    return ++_references;
}

unsigned long QelBaseUnknown::Release()
{
    // A Release past the last reference must not destroy the object twice.
    if (_references == 0)
        return 0;
    unsigned long left = --_references;
    if (left == 0)
        delete this;
    return left;
}

/*
 * Fixes the type code of a base object to MappingCode, which also lets its class link designate a
 * data source.
 */
#include <TarvelModel/TarvelMapping.h>

TarvelMapping::TarvelMapping(TarvelBasicNode* father) : TarvelBaseObject(father, MappingCode)
{
}

TarvelMapping::TarvelMapping(const TarvelMapping& source) : TarvelBaseObject(source)
{
}

TarvelMapping& TarvelMapping::operator=(const TarvelMapping& source)
{
    if (this != &source)
        TarvelBaseObject::operator=(source);
    return *this;
}

TarvelMapping::~TarvelMapping()
{
}

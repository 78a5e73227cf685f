/*
 * Gives a TarvelBasicMetric the type code EnumCode and leaves copying and assignment to that base.
 */
#include <TarvelModel/TarvelEnum.h>

TarvelEnum::TarvelEnum(TarvelBasicNode* father) : TarvelBasicMetric(father, EnumCode)
{
}

// EnumCode is not passed again here, so the copy's type code is left to the base copy.
TarvelEnum::TarvelEnum(const TarvelEnum& source) : TarvelBasicMetric(source)
{
}

TarvelEnum& TarvelEnum::operator=(const TarvelEnum& source)
{
    if (this != &source)
        TarvelBasicMetric::operator=(source);
    return *this;
}

TarvelEnum::~TarvelEnum()
{
}

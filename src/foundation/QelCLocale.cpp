#include "QelCLocale.h"

locale_t QelCLocale() noexcept
{
    // Created once and kept for the life of the process: libc reads it on
    // every formatted call made under QelCLocaleScope.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale;
}

QelCLocaleScope::QelCLocaleScope() noexcept : _previous(static_cast<locale_t>(0))
{
    locale_t c = QelCLocale();
    if (c != static_cast<locale_t>(0))
        _previous = uselocale(c);
}

QelCLocaleScope::~QelCLocaleScope()
{
    if (_previous != static_cast<locale_t>(0))
        uselocale(_previous);
}

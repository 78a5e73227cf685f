#ifndef QEL_C_LOCALE_H
#define QEL_C_LOCALE_H

#include <locale.h>

// The process-wide "C" locale used to read and write numbers and dates
// whatever locale the host has set; (locale_t)0 when it cannot be had.
locale_t QelCLocale() noexcept;

// Switches the calling thread to the "C" locale for the lifetime of the
// guard, so that the printf and scanf families read and write the "C" form.
class QelCLocaleScope
{
public:
    QelCLocaleScope() noexcept;
    ~QelCLocaleScope();
    QelCLocaleScope(const QelCLocaleScope&) = delete;
    QelCLocaleScope& operator=(const QelCLocaleScope&) = delete;

private:
    locale_t _previous;
};

#endif

#ifndef TARVEL_TEST_LOCALE_GUARD_H
#define TARVEL_TEST_LOCALE_GUARD_H

#include <clocale>
#include <string>

// Switches the process to a locale with a decimal comma for one test and
// back afterwards; Active() is false when the machine has none.
class CommaLocale
{
public:
    CommaLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        _previous = current ? current : "C";
        static const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                                                 "de_DE", "fr_FR"};
        for (const char* name : candidates)
            if (std::setlocale(LC_ALL, name))
            {
                _active = std::localeconv()->decimal_point[0] == ',';
                if (_active)
                    break;
            }
        if (!_active)
            std::setlocale(LC_ALL, _previous.c_str());
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, _previous.c_str());
    }
    bool Active() const
    {
        return _active;
    }

private:
    std::string _previous;
    bool _active = false;
};

#endif

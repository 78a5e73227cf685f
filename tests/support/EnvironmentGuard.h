#ifndef TARVEL_TEST_ENVIRONMENT_GUARD_H
#define TARVEL_TEST_ENVIRONMENT_GUARD_H

#include <cstdlib>
#include <string>

// Sets an environment variable (or unsets it, for a null value) for the
// guard's scope, then gives it back the value it had, or unsets it again.
class EnvironmentGuard
{
public:
    EnvironmentGuard(const char* name, const char* value) : _name(name)
    {
        const char* old = std::getenv(name);
        _had = old != nullptr;
        if (old)
            _old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentGuard()
    {
        if (_had)
            setenv(_name.c_str(), _old.c_str(), 1);
        else
            unsetenv(_name.c_str());
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    std::string _name;
    bool _had = false;
    std::string _old;
};

#endif

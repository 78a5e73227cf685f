/*
 * Reads an environment variable; a null or empty name gives null.
 */
#include <TarvelModel/QelEnvironment.h>

#include <cstdlib>

const char* QelGetEnv(const char* name)
{
    if (!name || !*name)
        return nullptr;
    return std::getenv(name);
}

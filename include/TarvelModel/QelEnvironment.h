#ifndef QEL_ENVIRONMENT_H
#define QEL_ENVIRONMENT_H

#include <TarvelModel/TarvelExport.h>

/// The value of an environment variable, or null when it is unset.
TARVEL_EXPORT const char* QelGetEnv(const char* name);

#endif

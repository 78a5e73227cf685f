#ifndef TARVEL_EXPORT_H
#define TARVEL_EXPORT_H

// Everything in the library is hidden unless marked with this macro.
#if defined(__GNUC__)
#define TARVEL_EXPORT __attribute__((visibility("default")))
#else
#define TARVEL_EXPORT
#endif

#endif

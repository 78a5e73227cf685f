#ifndef QEL_CHAR_H
#define QEL_CHAR_H

/// One 8-bit character of a QelString.
typedef char QelChar;

#endif

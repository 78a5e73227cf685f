#ifndef QEL_COMPRESSION_INTERNAL_H
#define QEL_COMPRESSION_INTERNAL_H

// QelSysUncompressEx with the output limit as a parameter, so that the
// refusal of oversized output can be checked without inflating 256 MiB.
int QelSysUncompressLimited(const unsigned char* source, unsigned long length, unsigned long limit,
                            unsigned char*& target, unsigned long& targetLength);

#endif

#ifndef TARVEL_REPORT_INPUT_H
#define TARVEL_REPORT_INPUT_H

#include <cstddef>

class QelUnicodeString;

// A report file opened once for a load. Its first bytes tell its form (see
// TarvelJsonReader::TarvelReportForm); the reader then takes the bytes read
// so far before the rest of the descriptor, so that an input that can be
// read only once (a pipe, a process substitution, a terminal) loses nothing.
//
// Leading white space of a file that can seek is not held: the descriptor is
// put back where it started instead. From one that cannot, every byte up to
// the first that is not white space stays in memory.
class TarvelReportInput
{
public:
    TarvelReportInput() = default;
    // Closes the descriptor.
    ~TarvelReportInput();
    TarvelReportInput(const TarvelReportInput&) = delete;
    TarvelReportInput& operator=(const TarvelReportInput&) = delete;

    // Opens path and reads up to its first byte that is not white space
    // (after a UTF-8 byte order mark), or to its end. Answers the form, or
    // the file service's negative answer when path cannot be opened or read
    // (0x80004005 as well when memory runs out). With keep 0 nothing read is
    // held (only the form is wanted).
    int Open(const QelUnicodeString& path, int keep);

    // The byte looked at: the first that is not white space, or the size of
    // a blank file.
    unsigned long long Offset() const { return _offset; }
    unsigned int Descriptor() const { return _descriptor; }
    // The bytes read from the descriptor that come before what it gives
    // next (null and 0 when none are held).
    const char* Start() const { return _start; }
    std::size_t StartLength() const { return _length; }
    // The size of a regular file when it was opened, else 0: room to ask for
    // when the whole file is read.
    unsigned long long SizeHint() const { return _size; }

private:
    unsigned int _descriptor = 0;
    bool _open = false;
    char* _start = nullptr;
    std::size_t _length = 0;
    unsigned long long _offset = 0;
    unsigned long long _size = 0;
};

#endif

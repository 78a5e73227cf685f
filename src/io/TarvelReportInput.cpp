#include "TarvelReportInput.h"

#include "TarvelJsonReader.h"

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelSAXReader.h>
#include <TarvelModel/QelUnicodeString.h>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char cByteOrderMark[] = "\xEF\xBB\xBF";

inline bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

TarvelReportInput::~TarvelReportInput()
{
    std::free(_start);
    if (_open)
        QelFClose(_descriptor);
}

int TarvelReportInput::Open(const QelUnicodeString& path, int keep)
{
    int answer = QelFOpen(path, "r", _descriptor);
    if (answer < 0)
        return answer;
    _open = true;
    const int fd = static_cast<int>(_descriptor);
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        _size = static_cast<unsigned long long>(status.st_size);
    // Where a file that can seek is put back when its white space is not
    // held; -1 for a pipe or a terminal.
    const off_t origin = lseek(fd, 0, SEEK_CUR);

    // The first read is one chunk of the XML reader: a whole small report,
    // the start of a large one.
    std::size_t capacity = QelSAXReader::cChunkSize;
    _start = static_cast<char*>(std::malloc(capacity));
    if (!_start)
        return QEL_E_FAIL;
    unsigned long long dropped = 0;   // white bytes read and not held
    std::size_t scanned = 0;          // bytes of _start known to be white
    int form = TarvelJsonReader::cBlankFile;
    for (;;)
    {
        if (_length == capacity)
        {
            // Nothing but white space so far.
            if (!keep || origin >= 0)
            {
                dropped += _length;
                _length = scanned = 0;
            }
            else
            {
                char* larger = static_cast<char*>(std::realloc(_start, capacity * 2));
                if (!larger)
                    return QEL_E_FAIL;
                _start = larger;
                capacity *= 2;
            }
        }
        unsigned int read = 0;
        const std::size_t room = capacity - _length;
        answer = QelFRead(_descriptor, _start + _length, room > 0x40000000u ? 0x40000000u : static_cast<unsigned>(room),
                          read);
        if (answer < 0)
            return answer;
        const bool atEnd = read == 0;
        _length += read;
        std::size_t i = scanned;
        if (dropped == 0 && i == 0)
        {
            // A UTF-8 byte order mark may open an XML document; its first
            // bytes alone do not tell yet.
            const std::size_t marked = _length < 3 ? _length : 3;
            if (!atEnd && _length < 3 && std::memcmp(_start, cByteOrderMark, marked) == 0)
                continue;
            if (_length >= 3 && std::memcmp(_start, cByteOrderMark, 3) == 0)
                i = 3;
        }
        while (i < _length && IsWhite(_start[i]))
            ++i;
        scanned = i;
        if (i < _length)
        {
            form = _start[i] == '{' ? TarvelJsonReader::cJsonReport
                   : _start[i] == '<' ? TarvelJsonReader::cXmlReport
                                      : TarvelJsonReader::cNotAReport;
            _offset = dropped + i;
            break;
        }
        if (atEnd)
        {
            _offset = dropped + _length;
            break;
        }
    }
    if (!keep || dropped > 0)
    {
        std::free(_start);
        _start = nullptr;
        _length = 0;
        if (keep && lseek(fd, origin, SEEK_SET) != origin)
            return QEL_E_FAIL;
    }
    return form;
}

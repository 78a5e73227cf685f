// Keeps a copy of every report file that the library saves in a test
// program, for the check of all of them against the report schemas after the
// other tests (report_schema_collected).
//
// A save writes a temporary file beside its target, "<target>.tmp-<pid>-...",
// and renames it onto the target when it is complete. The test programs are
// linked with -Wl,--wrap=rename, so that the library's rename comes here: the
// rename is done, and when it is the commit of a save and the collection
// folder exists, the report is copied into that folder under a name of its
// own. Nothing the program sees changes: the answer and errno are those of
// the rename.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int __real_rename(const char* from, const char* to);

namespace
{
std::atomic<unsigned long> _copies{0};

bool _isCommitOfSave(const char* from, const char* to)
{
    const std::size_t length = std::strlen(to);
    return length > 0 && std::strncmp(from, to, length) == 0 && std::strncmp(from + length, ".tmp-", 5) == 0;
}

bool _copy(const char* from, const std::string& to)
{
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool copied = out >= 0;
    char buffer[65536];
    ssize_t got = 0;
    while (copied && (got = read(in, buffer, sizeof buffer)) > 0)
        copied = write(out, buffer, static_cast<std::size_t>(got)) == got;
    copied = copied && got == 0;
    close(in);
    if (out >= 0 && close(out) != 0)
        copied = false;
    return copied;
}

void _keep(const char* report)
{
    struct stat folder;
    if (stat(TARVEL_REPORT_COLLECTION, &folder) != 0 || !S_ISDIR(folder.st_mode))
        return;
    const char* slash = std::strrchr(report, '/');
    const std::string name = std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++_copies) + "-" +
                             (slash ? slash + 1 : report);
    const std::string part = std::string(TARVEL_REPORT_COLLECTION) + "/." + name + ".part";
    // The checker sees only whole copies.
    if (_copy(report, part))
        __real_rename(part.c_str(), (std::string(TARVEL_REPORT_COLLECTION) + "/" + name).c_str());
    else
        unlink(part.c_str());
}
} // namespace

extern "C" int __wrap_rename(const char* from, const char* to)
{
    const int result = __real_rename(from, to);
    if (result == 0 && from && to && _isCommitOfSave(from, to))
    {
        const int saved = errno;
        _keep(to);
        errno = saved;
    }
    return result;
}

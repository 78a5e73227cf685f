#include "TarvelStreamFile.h"

#include <TarvelModel/QelUnicodeString.h>

#include <cerrno>
#include <atomic>
#include <cstdint>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace TarvelStreamFile
{
namespace
{

// splitmix64: spreads the seed's bits over the six name characters.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Shared by the saves of every thread: each name tried takes a number of its
// own (the O_EXCL creation below still decides).
std::atomic<std::uint64_t> _nNameCounter{0};

// Links followed before a chain is taken for a loop (the system's own limit).
constexpr int cLinkHops = 40;

const char cTemporaryMark[] = ".tmp-";

// The directory part of path ("." when it has none), with its separator.
std::string DirectoryOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(0, slash + 1));
}

// Gives the new file the permission bits and, where the process may, the
// owner and group of the file it is to replace.
void TakeOverAttributes(int fd, const char* replaced)
{
    struct stat st;
    if (stat(replaced, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // The owner first: changing it clears set-id bits that the mode then
    // puts back. Set-id bits are not given to a file of another owner.
    mode_t mode = st.st_mode & 07777;
    if (fchown(fd, st.st_uid, st.st_gid) != 0)
    {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    fchmod(fd, mode);
}

} // namespace

int ResolveSaveTarget(const QelUnicodeString& name, QelUnicodeString& target, int& inPlace)
{
    inPlace = 0;
    std::string path = name.UTF8();
    if (path.empty())
        return 1;
    for (int hop = 0; hop <= cLinkHops; ++hop)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
        {
            if (errno != ENOENT)
                return 1;
            // A new file (or a dangling link's target): created by the save.
            target = QelUnicodeString(path.c_str(), static_cast<int>(path.size()));
            return 0;
        }
        if (S_ISLNK(st.st_mode))
        {
            std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t length = readlink(path.c_str(), &link[0], link.size());
            if (length <= 0 || static_cast<std::size_t>(length) >= link.size())
            {
                if (length >= 0)
                    errno = ENAMETOOLONG;
                return 1;
            }
            link.resize(static_cast<std::size_t>(length));
            path = link[0] == '/' ? link : DirectoryOf(path) + link;
            continue;
        }
        if (S_ISDIR(st.st_mode))
        {
            errno = EISDIR;
            return 1;
        }
        if (S_ISREG(st.st_mode))
        {
            // The rights of the process itself (effective ids), as writing
            // the file in place would check them.
            if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
                return 1;
        }
        else
            inPlace = 1;
        target = QelUnicodeString(path.c_str(), static_cast<int>(path.size()));
        return 0;
    }
    errno = ELOOP;
    return 1;
}

int OpenInPlace(const QelUnicodeString& target, unsigned int& descriptor)
{
    // Opened without waiting: a FIFO that no process reads would otherwise
    // hold the save forever; it is refused (ENXIO) instead. The writes
    // themselves wait as usual.
    int fd;
    do
        fd = open(target.CastToCharPtr(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return 1;
    struct stat st;
    // A regular file put there since the target was looked at would be
    // overwritten without its earlier content being kept.
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        const int cause = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? EEXIST : errno;
        close(fd);
        errno = cause;
        return 1;
    }
    descriptor = static_cast<unsigned int>(fd);
    return 0;
}

int CreateTemporaryFile(const QelUnicodeString& finalName, QelUnicodeString& temporaryName, unsigned int* descriptor)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string_view base = finalName.View();
    if (base.empty())
        return 1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long pid = static_cast<long>(getpid());
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                         (static_cast<std::uint64_t>(pid) << 40);
    const std::string prefix = std::string(base) + cTemporaryMark + std::to_string(pid) + "-";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::uint64_t bits = Mix(seed + _nNameCounter.fetch_add(1, std::memory_order_relaxed) + 1);
        std::string name = prefix;
        for (int i = 0; i < 6; ++i)
        {
            name += letters[bits % 62];
            bits /= 62;
        }
        // O_EXCL reserves the name: an existing file is never taken over.
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            // The lock marks the file as in use; a cleaner that finds it
            // free and the process of the name gone knows it is a leftover.
            flock(fd, LOCK_EX | LOCK_NB);
            TakeOverAttributes(fd, finalName.CastToCharPtr());
            temporaryName = QelUnicodeString(name.c_str(), static_cast<int>(name.size()));
            if (descriptor)
                *descriptor = static_cast<unsigned int>(fd);
            else
                close(fd);
            return 0;
        }
        if (errno != EEXIST)
            return 1;
    }
    return 1;
}

bool TemporaryFileBase(std::string_view entry, std::string& base, long& pid)
{
    // The base itself may hold the mark: the first place where a process id
    // and a dash follow it ends the base.
    for (std::size_t mark = entry.find(cTemporaryMark, 1); mark != std::string_view::npos;
         mark = entry.find(cTemporaryMark, mark + 1))
    {
        const std::size_t digits = mark + sizeof(cTemporaryMark) - 1;
        std::size_t position = digits;
        long value = 0;
        while (position < entry.size() && entry[position] >= '0' && entry[position] <= '9' && position - digits < 10)
            value = value * 10 + (entry[position++] - '0');
        if (position == digits || value <= 0 || position + 7 > entry.size() || entry[position] != '-')
            continue;
        base = entry.substr(0, mark);
        pid = value;
        return true;
    }
    return false;
}

int RemoveIfLeftover(const char* path, long pid)
{
    // A live process may still be writing (or may just have created the
    // file and not locked it yet); another process that holds the lock is
    // writing it, whatever the name says.
    if (pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
        return 1;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 1;
    struct stat st;
    int result = 1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
        result = unlink(path) == 0 ? 0 : 1;
    close(fd);
    return result;
}

void RemoveLeftoverFiles(const QelUnicodeString& finalName)
{
    const std::string_view path = finalName.View();
    const std::string directory = DirectoryOf(path);
    const std::string file(path.substr(directory.size()));
    if (file.empty())
        return;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        std::string base;
        long pid = 0;
        // A leftover of a leftover (the journal writes its snapshot through
        // a temporary file of its own) starts with the same base too.
        if (name.compare(0, file.size(), file) == 0 && TemporaryFileBase(name, base, pid) && base == file)
            RemoveIfLeftover((directory + name).c_str(), pid);
    }
    closedir(dir);
}

} // namespace TarvelStreamFile

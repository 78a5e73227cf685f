/*
 * Wraps the POSIX file calls behind QEL result codes, with results handed back through reference
 * arguments. Paths and descriptors are checked before the system sees them, and errno is
 * translated by one shared function. A file is opened, written or read, and closed through its
 * descriptor. To replace a file durably, the order is write, QelFSync, close, QelRenameFile and
 * then QelSyncDirectory, because syncing a file does not by itself make its new name durable.
 */
#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelUnicodeString.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Groups error numbers by what they mean to the caller. Those not named, such as ENOSPC, become
// QEL_E_FAIL.
int _fromErrno(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
    case EROFS:
        return QEL_E_ACCESSDENIED;
    case ENOENT:
    case ENOTDIR:
        return QEL_E_NOTFOUND;
    case EINVAL:
    case ENAMETOOLONG:
    case EBADF:
        return QEL_E_INVALIDARG;
    default:
        return QEL_E_FAIL;
    }
}

// A three-byte path with a null in the middle has a strlen of 1 and is refused.
bool _usablePath(const QelUnicodeString& path)
{
    // An embedded null would silently name another file.
    return !path.IsNull() && std::strlen(path.CastToCharPtr()) == static_cast<std::size_t>(path.GetLengthInByte());
}

// The system calls take an int. A -1 stored as unsigned is above INT_MAX and is refused here.
bool _validDescriptor(unsigned int descriptor)
{
    return descriptor <= static_cast<unsigned int>(INT_MAX);
}
} // namespace

int QelFOpen(const QelUnicodeString& path, const char* mode, unsigned int& descriptor)
{
    if (!mode || !_usablePath(path))
        return QEL_E_INVALIDARG;
    // The "r" modes need an existing file, the "w" modes create or empty it, and the "a" modes
    // create it and write at its end. Other spellings, such as "rb", are refused.
    int flags;
    if (std::strcmp(mode, "w+") == 0)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else if (std::strcmp(mode, "w") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (std::strcmp(mode, "r") == 0)
        flags = O_RDONLY;
    else if (std::strcmp(mode, "r+") == 0)
        flags = O_RDWR;
    else if (std::strcmp(mode, "a") == 0)
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else if (std::strcmp(mode, "a+") == 0)
        flags = O_RDWR | O_CREAT | O_APPEND;
    else
        return QEL_E_INVALIDARG;
    // O_CLOEXEC keeps the descriptor from programs started later by exec, and the process umask
    // reduces the 0666 permissions. An open interrupted by a signal is repeated.
    int fd;
    do
        fd = open(path.CastToCharPtr(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return _fromErrno(errno);
    descriptor = static_cast<unsigned int>(fd);
    return QEL_S_OK;
}

// Repeats until all bytes are out, since write may take fewer than asked. On failure, written
// tells how many went out before it.
int QelFWrite(unsigned int descriptor, const void* bytes, unsigned int length, unsigned int& written)
{
    written = 0;
    if (!_validDescriptor(descriptor) || (length > 0 && !bytes))
        return QEL_E_INVALIDARG;
    const char* p = static_cast<const char*>(bytes);
    while (written < length)
    {
        // If 4 of 10 bytes were taken, the next call passes the remaining 6 from p + 4.
        ssize_t n = write(static_cast<int>(descriptor), p + written, length - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return _fromErrno(errno);
        }
        if (n == 0)
            return QEL_E_FAIL; // no progress: the device is full or gone
        written += static_cast<unsigned int>(n);
    }
    return QEL_S_OK;
}

// Makes one successful read, which may return less than capacity. With a capacity above 0, a count
// of 0 means the end of the file.
int QelFRead(unsigned int descriptor, void* buffer, unsigned int capacity, unsigned int& read)
{
    read = 0;
    if (!_validDescriptor(descriptor) || (capacity > 0 && !buffer))
        return QEL_E_INVALIDARG;
    for (;;)
    {
        // The :: is needed because the parameter read hides the function of that name.
        ssize_t n = ::read(static_cast<int>(descriptor), buffer, capacity);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return _fromErrno(errno);
        }
        read = static_cast<unsigned int>(n);
        return QEL_S_OK;
    }
}

int QelFSync(unsigned int descriptor)
{
    if (!_validDescriptor(descriptor))
        return QEL_E_INVALIDARG;
    if (fsync(static_cast<int>(descriptor)) != 0)
        return _fromErrno(errno);
    return QEL_S_OK;
}

// Asks the kernel to begin writing a range of dirty pages, which spreads the work ahead of a later
// QelFSync. It gives no durability by itself. Where the system lacks the call the result is
// QEL_E_NOTIMPL.
int QelFStartWriteBack(unsigned int descriptor, unsigned long long offset, unsigned long long length)
{
    if (!_validDescriptor(descriptor))
        return QEL_E_INVALIDARG;
#ifdef SYNC_FILE_RANGE_WRITE
    if (sync_file_range(static_cast<int>(descriptor), static_cast<off_t>(offset), static_cast<off_t>(length),
                        SYNC_FILE_RANGE_WRITE) != 0)
        return _fromErrno(errno);
    return QEL_S_OK;
#else
    (void)offset;
    (void)length;
    return QEL_E_NOTIMPL;
#endif
}

int QelFClose(unsigned int descriptor)
{
    if (!_validDescriptor(descriptor))
        return QEL_E_INVALIDARG;
    // On Linux the descriptor is released even when close reports EINTR:
    // retrying could close a descriptor another thread just opened.
    if (close(static_cast<int>(descriptor)) != 0 && errno != EINTR)
        return _fromErrno(errno);
    return QEL_S_OK;
}

// Modes are 0 for existence, 2 for writing, 4 for reading and 6 for both. access checks with the
// real user id, not the effective one.
int QelFileAccess(const QelUnicodeString& path, int mode, int /*flags*/)
{
    if (!_usablePath(path))
        return QEL_E_INVALIDARG;
    int how;
    switch (mode)
    {
    case 0:
        how = F_OK;
        break;
    case 2:
        how = W_OK;
        break;
    case 4:
        how = R_OK;
        break;
    case 6:
        how = R_OK | W_OK;
        break;
    default:
        return QEL_E_INVALIDARG;
    }
    if (access(path.CastToCharPtr(), how) == 0)
        return QEL_S_OK;
    // Saved at once, before another call can change errno.
    int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return QEL_E_NOTFOUND;
    if (error == EACCES || error == EROFS || error == EPERM)
        return QEL_E_ACCESSDENIED;
    return _fromErrno(error);
}

// With follow set, a symbolic link is described by its target, otherwise by itself. A failure
// leaves status untouched.
int QelFileStat(const QelUnicodeString& path, QelFileStatus& status, int follow)
{
    if (!_usablePath(path))
        return QEL_E_INVALIDARG;
    struct stat st;
    int rc = follow ? stat(path.CastToCharPtr(), &st) : lstat(path.CastToCharPtr(), &st);
    if (rc != 0)
        return _fromErrno(errno);
    status.mode = static_cast<unsigned int>(st.st_mode);
    status.size = static_cast<long long>(st.st_size);
    status.modificationTime = static_cast<long long>(st.st_mtime);
    return QEL_S_OK;
}

// Adds the entry names, without the directory part, to what names already holds. They are gathered
// first because readdir returns them in no set order.
int QelListDirectory(const QelUnicodeString& directory, QelListValQelUnicodeString& names)
{
    if (!_usablePath(directory))
        return QEL_E_INVALIDARG;
    DIR* dir = opendir(directory.CastToCharPtr());
    if (!dir)
        return _fromErrno(errno);
    int result = QEL_S_OK;
    // Growing the vector or the strings can throw; catching it here lets closedir run on every
    // path.
    try
    {
        std::vector<std::string> found;
        for (;;)
        {
            // readdir returns null both at the end and on error, and just errno tells them apart,
            // so it is cleared before each call. After an error the names found so far are still
            // appended, but the error is returned.
            errno = 0;
            struct dirent* entry = readdir(dir);
            if (!entry)
            {
                if (errno != 0)
                    result = _fromErrno(errno);
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            found.emplace_back(entry->d_name);
        }
        // The order is by byte value, so "B" comes before "a".
        std::sort(found.begin(), found.end());
        for (const std::string& name : found)
            if (!names.Append(QelUnicodeString(name.c_str(), static_cast<int>(name.size()))))
            {
                result = QEL_E_FAIL;
                break;
            }
    }
    catch (...)
    {
        result = QEL_E_FAIL;
    }
    closedir(dir);
    return result;
}

// unlink removes a symbolic link itself, not its target.
int QelDeleteFile(const QelUnicodeString& path)
{
    if (!_usablePath(path))
        return QEL_E_INVALIDARG;
    if (unlink(path.CastToCharPtr()) != 0)
        return _fromErrno(errno);
    return QEL_S_OK;
}

// An existing file at the new path is replaced in one step. Paths on different file systems give
// QEL_E_FAIL, as rename cannot move data between them.
int QelRenameFile(const QelUnicodeString& from, const QelUnicodeString& to)
{
    if (!_usablePath(from) || !_usablePath(to))
        return QEL_E_INVALIDARG;
    if (rename(from.CastToCharPtr(), to.CastToCharPtr()) != 0)
        return _fromErrno(errno);
    return QEL_S_OK;
}

// Makes created, renamed or deleted entries of the directory durable. O_DIRECTORY turns away a
// path that is not a directory, which is reported as QEL_E_NOTFOUND.
int QelSyncDirectory(const QelUnicodeString& directory)
{
    if (!_usablePath(directory))
        return QEL_E_INVALIDARG;
    int fd;
    do
        fd = open(directory.CastToCharPtr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return _fromErrno(errno);
    int result = QEL_S_OK;
    // EINVAL comes from file systems that cannot sync a directory and counts as success. Other
    // errors are translated before close can overwrite errno.
    if (fsync(fd) != 0 && errno != EINVAL)
        result = _fromErrno(errno);
    close(fd);
    return result;
}

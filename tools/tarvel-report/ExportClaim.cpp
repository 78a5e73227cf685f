#include "ExportClaim.h"

#include "ExportRows.h"

#include <TarvelModel/TarvelModel.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace tarvel_report
{
namespace
{
const char cClaimPrefix[] = ".export-";

// What a claim's first byte says: tables being written, tables going into
// place, all in place.
constexpr char cWriting = 'W';
constexpr char cPlacing = 'P';
constexpr char cPlaced = 'D';

std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !*name)
        return "host";
    // The name goes into a file name: a dot or a slash would end its part.
    for (char* c = name; *c; ++c)
        if (*c == '.' || *c == '/')
            *c = '_';
    return name;
}

std::string TablePath(const std::string& directory, const char* table, const std::string& runId)
{
    return directory + "/" + table + "/" + runId + ".ndjson";
}

// The parts of a claim's file name .export-<run_id>.<host>.<pid>; false for
// any other name.
bool ClaimParts(const std::string& name, std::string& runId, std::string& host, long& pid)
{
    if (name.compare(0, sizeof cClaimPrefix - 1, cClaimPrefix) != 0)
        return false;
    const std::size_t last = name.rfind('.');
    const std::size_t middle = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('.', last - 1);
    if (middle == std::string::npos || middle < sizeof cClaimPrefix - 1 || last + 1 >= name.size())
        return false;
    pid = 0;
    for (std::size_t i = last + 1; i < name.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9' || pid > 100000000)
            return false;
        pid = pid * 10 + (name[i] - '0');
    }
    runId = name.substr(sizeof cClaimPrefix - 1, middle - (sizeof cClaimPrefix - 1));
    host = name.substr(middle + 1, last - middle - 1);
    // A run id is hexadecimal: nothing in it can leave the table folders.
    for (const char c : runId)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return !runId.empty() && pid > 0;
}
} // namespace

ExportClaim::~ExportClaim()
{
    if (_descriptor < 0)
        return;
    unlink(_path.c_str());
    close(_descriptor);
}

bool ExportClaim::Take(const std::string& directory, const std::string& runId, std::string& error)
{
    _path = directory + "/" + cClaimPrefix + runId + "." + HostName() + "." + std::to_string(getpid());
    _descriptor = open(_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (_descriptor < 0)
    {
        error = "cannot mark the run in " + directory + ": " + std::strerror(errno);
        return false;
    }
    flock(_descriptor, LOCK_EX | LOCK_NB);
    _mark(cWriting);
    return true;
}

void ExportClaim::_mark(char state)
{
    if (_descriptor >= 0)
        pwrite(_descriptor, &state, 1, 0);
}

void ExportClaim::Placing()
{
    _mark(cPlacing);
}

void ExportClaim::Placed()
{
    _mark(cPlaced);
}

bool RemoveRunTables(const std::string& directory, const std::string& runId)
{
    // kExportTables ends with "runs". A runs file that stays (its folder may
    // not be written) keeps the run's other tables with it.
    constexpr std::size_t count = sizeof kExportTables / sizeof kExportTables[0];
    if (unlink(TablePath(directory, kExportTables[count - 1], runId).c_str()) != 0 && errno != ENOENT)
        return false;
    for (std::size_t i = 0; i + 1 < count; ++i)
        unlink(TablePath(directory, kExportTables[i], runId).c_str());
    return true;
}

void FinishKilledExports(const std::string& directory)
{
    DIR* folder = opendir(directory.c_str());
    if (!folder)
        return;
    std::vector<std::string> claims;
    while (dirent* entry = readdir(folder))
        if (std::strncmp(entry->d_name, cClaimPrefix, sizeof cClaimPrefix - 1) == 0)
            claims.push_back(entry->d_name);
    closedir(folder);
    const std::string host = HostName();
    for (const std::string& name : claims)
    {
        std::string runId, claimHost;
        long pid = 0;
        if (!ClaimParts(name, runId, claimHost, pid))
            continue;
        // A process of this host that still runs is exporting (or has just
        // made the claim and not locked it yet); a claim held locked belongs
        // to a live export of whatever host.
        if (claimHost == host && (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
            continue;
        const std::string path = directory + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            close(fd);
            continue;
        }
        char state = cWriting;
        if (pread(fd, &state, 1, 0) != 1)
            state = cWriting;
        if (state == cPlacing)
            RemoveRunTables(directory, runId);
        for (const char* table : kExportTables)
            TarvelStreamBuffer::RemoveLeftoverFiles(TablePath(directory, table, runId).c_str());
        unlink(path.c_str());
        close(fd);
    }
}
} // namespace tarvel_report

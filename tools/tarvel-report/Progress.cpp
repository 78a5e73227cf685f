/*
 * Draws a one-line progress display on standard error while other code in the process reads or
 * writes a file. The constructor decides whether there is anything to show and, if so, starts a
 * thread; _run then asks _position for the byte count, hands it to _draw and sleeps, until told to
 * stop. Finish stops and joins that thread before it draws the closing line itself, so the two
 * threads never draw at once. The counters are shared without a lock on the strength of that join;
 * the mutex guards only the stop flag.
 */
#include "Progress.h"

#include "Common.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel_report
{
namespace
{
// A steady clock keeps elapsed times right when the system time is changed.
double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The absolute form of path, also for a file that does not exist yet (its
// folder must exist).
std::string AbsolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    // Links in /proc/self/fd hold resolved absolute paths, so the watched path must be resolved
    // too or the comparisons in _position would not match.
    if (realpath(path.c_str(), resolved))
        return resolved;
    std::string folder = ".", name = path;
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos)
    {
        // For "/r.bin" the part before the slash is empty, so the root is named outright.
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    if (!realpath(folder.c_str(), resolved))
        return path;
    std::string result = resolved;
    // Only the root folder already ends in a slash; "/data" needs one before the name.
    if (result.empty() || result.back() != '/')
        result += '/';
    return result + name;
}

// The target of the descriptor's link in /proc/self/fd; empty when unknown.
std::string DescriptorTarget(int descriptor)
{
    char link[64], target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return std::string();
    return std::string(target, static_cast<size_t>(length));
}

// The file position of the descriptor, from /proc/self/fdinfo.
bool DescriptorPosition(int descriptor, std::uint64_t& position)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fdinfo/%d", descriptor);
    FILE* info = std::fopen(name, "r");
    if (!info)
        return false;
    unsigned long long value = 0;
    const bool found = std::fscanf(info, "pos: %llu", &value) == 1;
    std::fclose(info);
    position = value;
    return found;
}

void FormatBytes(std::uint64_t bytes, char* out, size_t size)
{
    // Units are decimal: 52,400,000 bytes give "52.4 MB" and 1,500,000,000 give "1.50 GB".
    const double megabytes = static_cast<double>(bytes) / 1e6;
    if (megabytes >= 1000)
        std::snprintf(out, size, "%.2f GB", megabytes / 1000);
    else
        std::snprintf(out, size, "%.1f MB", megabytes);
}
} // namespace

bool ProgressWatch::TerminalWanted(bool quiet)
{
    return !quiet && isatty(STDERR_FILENO) == 1;
}

ProgressWatch::ProgressWatch(Direction direction, const std::string& path, bool quiet, std::uint64_t expected)
    : _direction(direction), _displayName(path), _total(expected)
{
    if (!TerminalWanted(quiet))
    {
        // Starting out finished makes Finish and the destructor return at once, with no thread to
        // join.
        _finished = true;
        return;
    }
    _path = AbsolutePath(path);
    if (_direction == Direction::Reading)
    {
        const std::uint64_t size = FileSize(_path);
        if (size <= cProgressThreshold)
        {
            _finished = true;
            return;
        }
        _total = size;
    }
    _start = Now();
    // The thread starts last because _run reads the path, total and start time without a lock.
    _thread = std::thread([this]() { _run(); });
}

ProgressWatch::~ProgressWatch()
{
    Finish(false);
}

void ProgressWatch::Finish(bool done)
{
    if (_finished)
        return;
    _finished = true;
    {
        // Setting the flag under the mutex keeps it from slipping in between the thread's test of
        // it and its wait, which would lose the wake-up.
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable())
        _thread.join();
    if (!_shown)
    {
        // A write quicker than the first look at it still shows its end
        // when the file came out large.
        if (!done || _direction != Direction::Writing || FileSize(_path) <= cProgressThreshold)
            return;
    }
    // After a failure the line ends at the last count polled, not at the whole.
    std::uint64_t last = _lastDone;
    if (done)
    {
        if (_direction == Direction::Reading)
        {
            last = _total;
            _shownTotal = _total;
        }
        else
        {
            // The real size replaces the estimate, so a successful write ends at 100%.
            last = FileSize(_path);
            _shownTotal = last;
        }
    }
    _draw(last, true);
}

std::uint64_t ProgressWatch::_position()
{
    // The descriptor found last time is checked again first: it may have
    // been closed and its number given to another file.
    if (_descriptor >= 0)
    {
        const std::string target = DescriptorTarget(_descriptor);
        // Comparing only the start accepts a temporary name: "/data/r.bin.tmp" passes for
        // "/data/r.bin".
        if (target.compare(0, _path.size(), _path) != 0)
            _descriptor = -1;
    }
    if (_descriptor < 0)
    {
        DIR* folder = opendir("/proc/self/fd");
        if (!folder)
            return _lastDone;
        while (dirent* entry = readdir(folder))
        {
            const int descriptor = std::atoi(entry->d_name);
            // Skips the standard streams and the descriptor of this listing itself; "." and ".."
            // become 0 in atoi and drop out here too.
            if (descriptor <= STDERR_FILENO || descriptor == dirfd(folder))
                continue;
            const std::string target = DescriptorTarget(descriptor);
            const bool match = _direction == Direction::Reading ? target == _path
                                                                : target.compare(0, _path.size(), _path) == 0;
            if (match)
            {
                _descriptor = descriptor;
                break;
            }
        }
        closedir(folder);
        // The file may not be open yet or may be closed already; the count then stays where it
        // was.
        if (_descriptor < 0)
            return _lastDone;
    }
    std::uint64_t position = 0;
    if (_direction == Direction::Reading)
    {
        if (!DescriptorPosition(_descriptor, position))
            return _lastDone;
    }
    else
    {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", _descriptor);
        struct stat info;
        // stat follows the link to the open file, so the size is found under whatever name it has
        // now.
        if (stat(link, &info) != 0)
            return _lastDone;
        position = static_cast<std::uint64_t>(info.st_size);
    }
    // A file closed and opened again starts from zero: the bar never goes back.
    return position > _lastDone ? position : _lastDone;
}

void ProgressWatch::_run()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stop)
    {
        // Polling and drawing run unlocked, so Finish can set the flag without waiting for them.
        lock.unlock();
        const std::uint64_t done = _position();
        _lastDone = done;
        // Reads passed the size test in the constructor; a write has to grow past the threshold
        // first.
        const bool large = _direction == Direction::Reading || done > cProgressThreshold;
        if (large)
        {
            // A write may outgrow its estimate: the bar then shows bytes only.
            _shownTotal = _direction == Direction::Reading || _total > done ? _total : 0;
            _draw(done, false);
            _shown = true;
        }
        lock.lock();
        // Sleeps up to 200 ms, but Finish cuts it short.
        _wake.wait_for(lock, std::chrono::milliseconds(200), [this]() { return _stop; });
    }
}

void ProgressWatch::_draw(std::uint64_t done, bool last)
{
    constexpr int cWidth = 30;
    const double elapsed = Now() - _start;
    // This is the average since the start, not the current speed.
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    char doneText[32], totalText[32], rateText[32];
    FormatBytes(done, doneText, sizeof doneText);
    FormatBytes(_shownTotal, totalText, sizeof totalText);
    FormatBytes(static_cast<std::uint64_t>(rate), rateText, sizeof rateText);
    const char* verb = _direction == Direction::Reading ? "reading" : "writing";

    if (_shownTotal > 0)
    {
        double fraction = static_cast<double>(done) / static_cast<double>(_shownTotal);
        if (fraction > 1)
            fraction = 1;
        // The size of a file being written is only an estimate until its end.
        if (!last && _direction == Direction::Writing && fraction > 0.99)
            fraction = 0.99;
        char bar[cWidth + 1];
        // Rounds down: 0.5 fills 15 of 30 cells, and 0.99 fills 29, so an unfinished write never
        // looks full.
        const int filled = static_cast<int>(fraction * cWidth);
        for (int i = 0; i < cWidth; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[cWidth] = '\0';
        // The carriage return redraws over the same line, and the closing escape sequence erases
        // what a longer earlier text left behind.
        std::fprintf(stderr, "\r%s %s [%s] %s of %s %3d%% %s/s\033[K", verb, _displayName.c_str(), bar, doneText,
                     totalText, static_cast<int>(fraction * 100), rateText);
    }
    else
        std::fprintf(stderr, "\r%s %s %s %s/s\033[K", verb, _displayName.c_str(), doneText, rateText);
    if (last)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}
} // namespace tarvel_report

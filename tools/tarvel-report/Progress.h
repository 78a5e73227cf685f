// A progress bar on standard error for the long reads and writes of a report.
//
// The library reads and writes report files itself, in chunks, through file
// descriptors of its own. A watch follows such a file from a second thread:
// it finds the descriptor that the process holds on the file and reads the
// descriptor's position from /proc/self/fdinfo, which is the number of bytes
// read (or written) so far. A bar shows only when standard error is a
// terminal, the file is large (more than 50 MB read, or written so far) and
// the user did not ask for quiet; otherwise a watch does nothing at all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tarvel_report
{
// Files above this size show a bar.
constexpr std::uint64_t cProgressThreshold = 50ull * 1000 * 1000;

class ProgressWatch
{
  public:
    enum class Direction
    {
        Reading, // the file at path, its size known beforehand
        Writing  // a file written at path, or a temporary file next to it whose name starts with path
    };

    // Starts watching path; expected is the size the written file is thought
    // to reach (0 when unknown), for the percentage of a write.
    ProgressWatch(Direction direction, const std::string& path, bool quiet, std::uint64_t expected = 0);
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;
    // Stops the thread; a bar that was shown is completed and its line ended.
    ~ProgressWatch();

    // Ends the watch now: done tells whether the work succeeded (the bar then
    // shows the whole). Called by the destructor when not called before.
    void Finish(bool done);

    // True when a bar would be shown for this process's standard error.
    static bool TerminalWanted(bool quiet);

  private:
    void _run();
    std::uint64_t _position();
    void _draw(std::uint64_t done, bool last);

    Direction _direction;
    std::string _path;        // absolute path of the file, or of the file written
    std::string _displayName; // as the user gave it
    std::uint64_t _total = 0;
    std::uint64_t _shownTotal = 0;
    std::uint64_t _lastDone = 0;
    bool _shown = false;
    bool _finished = false;
    int _descriptor = -1;
    double _start = 0;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};
} // namespace tarvel_report

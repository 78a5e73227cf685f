#ifndef TARVEL_TEST_RUN_TOGETHER_H
#define TARVEL_TEST_RUN_TOGETHER_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Runs body(thread number) on the given number of threads at once, started
// together so that their work overlaps, and collects what each found wrong
// (empty when nothing).
inline std::vector<std::string> RunTogether(int count, const std::function<std::string(int)>& body)
{
    std::vector<std::string> failures(static_cast<std::size_t>(count));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < count)
                std::this_thread::yield();
            failures[static_cast<std::size_t>(t)] = body(t);
        });
    for (std::thread& thread : threads)
        thread.join();
    return failures;
}

#endif

#include "tools/quellar/Parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quellar {

int hardwareThreads()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void parallelChunks(std::size_t count, int chunks, const std::function<void(std::size_t, std::size_t, int)>& body)
{
    chunks = std::max(1, std::min<int>(chunks, static_cast<int>(std::max<std::size_t>(count, 1))));
    const auto range = [&](int c) {
        return std::pair<std::size_t, std::size_t>(count * c / chunks, count * (c + 1) / chunks);
    };
    if (chunks == 1) {
        body(0, count, 0);
        return;
    }
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto run = [&](int c) {
        try {
            const auto [begin, end] = range(c);
            body(begin, end, c);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(chunks - 1));
    for (int c = 1; c < chunks; ++c)
        threads.emplace_back(run, c);
    run(0);
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure); // std::bad_alloc reaches the run's out-of-memory handling
}

} // namespace quellar

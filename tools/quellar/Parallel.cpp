/*
 * Runs a function over an index range on several threads. parallelChunks splits [0, count) into
 * fixed contiguous chunks, one per thread, and rethrows the first exception once every thread has
 * joined. parallelBlocks builds on it: it starts one chunk per worker, and each worker pulls
 * fixed-size blocks from a shared atomic counter until none are left.
 */
#include "tools/quellar/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quellar {

int hardwareThreads()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void parallelChunks(std::size_t count, int chunks, const std::function<void(std::size_t, std::size_t, int)>& body)
{
    // chunks is clamped to [1, max(count, 1)], so no chunk is empty unless count is 0.
    chunks = std::max(1, std::min<int>(chunks, static_cast<int>(std::max<std::size_t>(count, 1))));
    const auto range = [&](int c) {
        // Example: count 10 in 3 chunks gives [0, 3), [3, 6) and [6, 10).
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
            // Only the first exception is kept; later ones are dropped.
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(chunks - 1));
    int started = 1;
    try {
        for (; started < chunks; ++started)
            threads.emplace_back(run, started);
    } catch (const std::system_error&) {
        // No more threads to be had (too many asked for, or no memory for their stacks): the
        // chunks left run here. Chunks stay the same ranges, so results do not change.
    }
    // The calling thread runs chunk 0 and then, in order, any chunks no thread was made for,
    // before joining.
    run(0);
    for (int c = started; c < chunks; ++c)
        run(c);
    for (std::thread& t : threads)
        t.join();
    // Rethrown only after every thread has joined, so no worker still uses the captured locals.
    if (failure)
        std::rethrow_exception(failure); // std::bad_alloc reaches the run's out-of-memory handling
}

void parallelBlocks(std::size_t count, std::size_t grain, int threads,
                    const std::function<void(std::size_t, std::size_t, int)>& body)
{
    grain = std::max<std::size_t>(grain, 1);
    // Example: count 100 with grain 32 gives 4 blocks, the last being [96, 100). Count 0 gives no
    // blocks, and the single worker returns at once.
    const std::size_t blocks = (count + grain - 1) / grain;
    const int workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)), std::max<std::size_t>(blocks, 1)));
    std::atomic<std::size_t> next{0};
    parallelChunks(static_cast<std::size_t>(workers), workers, [&](std::size_t, std::size_t, int worker) {
        // fetch_add hands each block index to exactly one worker.
        for (std::size_t block = next.fetch_add(1); block < blocks; block = next.fetch_add(1))
            body(block * grain, std::min(count, (block + 1) * grain), worker);
    });
}

} // namespace quellar

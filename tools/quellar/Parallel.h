// Work split over threads in a fixed way: [0, count) in contiguous chunks, one per thread, so
// results gathered chunk by chunk come out in the same order whatever the thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace quellar {

int hardwareThreads();

// Calls body(begin, end, chunk) for `chunks` contiguous ranges covering [0, count), each on its
// own thread (the first, and any whose thread cannot be made, on the calling thread), and
// waits for all. chunks >= 1.
void parallelChunks(std::size_t count, int chunks, const std::function<void(std::size_t, std::size_t, int)>& body);

// Calls body(begin, end, worker) for blocks of `grain` items of [0, count), handed out in order
// to `threads` workers as each finishes its last, for work whose cost varies along the range
// (cached and uncached features, small and large images). Which worker runs a block varies
// from run to run, so callers gather results by item, or keep per worker what is the same
// whatever the split (a best found with ties going to the lowest index). grain >= 1.
void parallelBlocks(std::size_t count, std::size_t grain, int threads,
                    const std::function<void(std::size_t, std::size_t, int)>& body);

} // namespace quellar

#pragma once
// The benchmarks' timer: the best wall-clock time of three runs, in seconds, so that one run
// slowed by the rest of the machine does not decide the figure.
#include <algorithm>
#include <chrono>

template <class Work>
double bestOfThreeSeconds(const Work& work)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

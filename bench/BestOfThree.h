#pragma once
// The benchmarks' timer: the best wall-clock time of three runs, in seconds, so that one run
// slowed by the rest of the machine does not decide the figure.
#include <algorithm>
#include <chrono>
#include <utility>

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

// The best of three runs of each of two works, taken in turn (a, b, a, b, a, b), so that both
// meet the machine in the same state (page cache, disk writeback, the rest of its load): a
// ratio of the two then says how they compare, not what the machine did in between.
template <class WorkA, class WorkB>
std::pair<double, double> bestOfThreeSecondsEach(const WorkA& a, const WorkB& b)
{
    std::pair<double, double> best{1e30, 1e30};
    const auto timed = [](const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int run = 0; run < 3; ++run) {
        best.first = std::min(best.first, timed(a));
        best.second = std::min(best.second, timed(b));
    }
    return best;
}

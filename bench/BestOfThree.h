#pragma once
// The benchmarks' timer: the best wall-clock time of three runs, in seconds, so that one run
// slowed by the rest of the machine does not decide the figure.
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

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

// For works whose time is mostly the disk's: `rounds` rounds of a then b, each run preceded
// by `settle` outside the timer (which removes the last output and flushes the disk, so one
// run's writeback is not charged to the next). A flush that stalls lands in one run only, so
// the figure is the median of the rounds' ratios (b's time over a's), with the best time of
// each beside it.
struct PairedRounds {
    double bestA = 1e30;
    double bestB = 1e30;
    double medianRatio = 0;
    std::vector<double> ratios; // in round order, for the printout
};

template <class Settle, class WorkA, class WorkB>
PairedRounds pairedRounds(int rounds, const Settle& settle, const WorkA& a, const WorkB& b)
{
    const auto timed = [&](const auto& work) {
        settle();
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    PairedRounds result;
    for (int round = 0; round < rounds; ++round) {
        const double secondsA = timed(a);
        const double secondsB = timed(b);
        result.bestA = std::min(result.bestA, secondsA);
        result.bestB = std::min(result.bestB, secondsB);
        result.ratios.push_back(secondsB / secondsA);
    }
    std::vector<double> sorted = result.ratios;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty())
        result.medianRatio = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                               : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    return result;
}

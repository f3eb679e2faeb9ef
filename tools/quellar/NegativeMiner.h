// Negative mining: the windows of the negative images that OpenCV's detector, running the
// cascade trained so far, would report (DetectorGrid.h), kept as the next stage's negatives,
// and the rate at which it reports them.
#pragma once

#include "formats/cascade/CascadeModel.h"
#include "tools/quellar/DetectorGrid.h"
#include "tools/quellar/SampleSet.h"
#include "tools/quellar/TrainingInputs.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace quellar {

// Every grid position of the images run through the cascade, the images shared among
// `threads` threads: what a full scan costs, and how many windows the detector reports.
struct ScanCounts {
    std::uint64_t windows = 0;
    std::uint64_t accepted = 0;
};
ScanCounts scanAllWindows(const cascade::CascadeModel& cascade, const std::vector<cv::Mat>& greys, int threads);

struct MiningResult {
    std::size_t kept = 0;        // added to the samples: at most the wanted count
    std::uint64_t found = 0;     // reported windows among those tried (kept is the first part of them)
    std::uint64_t tried = 0;     // grid positions looked at
    bool exhausted = false;      // every position of every image was tried in this call
    bool capped = false;         // stopped because more than wanted / break value were tried
    // The share of positions the detector reports: every level was sampled in the same
    // proportion, so this is the cascade's rate on the whole grid of the negative images.
    double ratio() const { return tried ? static_cast<double>(found) / static_cast<double>(tried) : 0.; }
};

class NegativeMiner {
public:
    // `threads` images are scanned at once; what is kept does not depend on it.
    NegativeMiner(NegativeImages& images, int width, int height, unsigned long long seed, int threads = 1);

    // Adds up to `wanted` reported windows to `samples` as negatives. Positions are tried in
    // passes; each pass takes the same share of every level of every image (so the ratio is
    // not skewed towards images where windows are easy to find), each level in a scattered
    // order that visits every position once before any twice, resumed where the last call
    // stopped. A pass is sized from `expectedRate` (0: unknown) and then from the rate found
    // so far. Mining stops after the pass in which the wanted count was reached (a surplus is
    // thinned out evenly), every position was tried, or more than wanted / breakValue
    // positions were tried (never for a break value of 0).
    MiningResult mine(const cascade::CascadeModel& cascade, std::size_t wanted, double breakValue, SampleSet& samples,
                      double expectedRate = 0.);

    std::uint64_t positions() const { return positions_; }

private:
    struct Level {
        GridLevel grid;
        std::uint64_t stride = 1;   // coprime with the position count
        std::uint64_t offset = 0;
        std::uint64_t cursor = 0;   // positions visited in all calls
        std::uint64_t triedNow = 0; // positions visited in this call
        double credit = 0.;         // the fraction of a position a pass carried over
        std::uint64_t take = 0;     // positions to visit in the current pass
    };
    struct Found {
        std::size_t image;
        std::uint64_t key;
        cv::Mat window;
    };

    void visit(const cascade::CascadeModel& cascade, std::size_t image, const cv::Mat& pixels,
               std::vector<Found>& found, std::uint64_t& tried);
    // Shares out `count` positions over the levels in proportion to what each has left; returns
    // how many were given.
    std::uint64_t allocate(std::uint64_t count, std::uint64_t left);

    NegativeImages& images_;
    unsigned long long seed_;
    int threads_;
    std::uint64_t calls_ = 0;
    std::uint64_t positions_ = 0;
    std::vector<std::vector<Level>> levels_; // per image
};

} // namespace quellar

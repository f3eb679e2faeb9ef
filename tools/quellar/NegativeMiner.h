// Negative mining: the w x h windows of the negative images, at every pyramid level the
// detector would scan, that the cascade trained so far still accepts.
#pragma once

#include "tools/quellar/CascadeModel.h"
#include "tools/quellar/SampleSet.h"
#include "tools/quellar/TrainingInputs.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace quellar {

// The detector's pyramid of an image: each level 1.1 times smaller than the one before
// (resized from the original with INTER_LINEAR), down to the window size.
std::vector<cv::Size> pyramidLevelSizes(cv::Size image, cv::Size window);
cv::Mat pyramidLevel(const cv::Mat& image, cv::Size levelSize);

// Window positions of every pyramid level of the images run through the cascade, the images
// shared among `threads` threads as mining shares them: what mining costs per image. Every
// position, or the detector's grid at scale factor 1.1 (2 pixels apart while the level's scale
// is below 2).
enum class ScanGrid { EveryPosition, DetectorGrid };
struct ScanCounts {
    std::uint64_t windows = 0;
    std::uint64_t accepted = 0;
};
ScanCounts scanAllWindows(const CascadeModel& cascade, const std::vector<cv::Mat>& greys, int threads,
                          ScanGrid grid = ScanGrid::EveryPosition);

struct MiningResult {
    std::size_t kept = 0;
    std::size_t tried = 0; // windows failing the variance rule count as tried
    bool exhausted = false; // every window of every image was tried this time
    bool capped = false;    // stopped because tried passed wanted / break value
    std::vector<std::size_t> keptPerImage;
    double ratio() const { return tried ? static_cast<double>(kept) / static_cast<double>(tried) : 0.; }
};

class NegativeMiner {
public:
    // `threads` images are scanned at once; what is kept does not depend on it.
    NegativeMiner(NegativeImages& images, int width, int height, unsigned long long seed, int threads = 1);

    // Adds up to `wanted` accepted windows to `samples` as negatives. Windows are spread over
    // the images (at most ceil(wanted / images) from one image per pass over them) and over
    // each image's levels; within a level they come in a scattered order that visits every
    // window once before any twice, resumed where the last call stopped. Mining stops after
    // the image visit in which more than wanted / breakValue windows were tried (never for a
    // break value of 0) or the wanted count was reached (that visit's surplus is dropped).
    MiningResult mine(const CascadeModel& cascade, std::size_t wanted, double breakValue, SampleSet& samples);

private:
    struct Level {
        cv::Size size;
        std::uint64_t columns = 0;   // window positions per row
        std::uint64_t windows = 0;   // window positions in all
        std::uint64_t stride = 1;    // coprime with windows
        std::uint64_t offset = 0;
        std::uint64_t cursor = 0;    // windows visited in all calls
        std::uint64_t triedNow = 0;  // windows visited in this call
    };
    struct ImageLevels {
        std::vector<Level> levels;
        std::size_t nextLevel = 0;
    };
    struct Visit {
        std::vector<cv::Mat> kept;
        std::size_t tried = 0;
        bool done = false; // every level of the image tried in this call
    };

    Visit visit(const CascadeModel& cascade, std::size_t image, const cv::Mat& pixels, std::size_t quota);

    NegativeImages& images_;
    int width_, height_;
    int threads_;
    std::vector<ImageLevels> pyramids_;
};

} // namespace quellar

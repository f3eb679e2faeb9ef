// Integral images of one grey image and the feature value functions that read them. These are
// the only place a feature is turned into a number: the evaluator, the trainer's feature
// tables, the negative miner and the tests all go through them, so training and detection can
// never disagree on a value.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <opencv2/core.hpp>

#include <cstdint>

namespace quellar {

// The integral images cv::integral makes: sum and tilted as 32-bit integers (read with
// wrapping unsigned arithmetic, so a rectangle's sum stays right on any image), the sum of
// squares as doubles. All three have the same size and so the same step in elements.
class IntegralImage {
public:
    IntegralImage() = default;
    IntegralImage(const cv::Mat& grey, bool withSquaresAndTilted) { compute(grey, withSquaresAndTilted); }

    // grey: 8-bit, one channel. The squares and tilted sums are needed only by Haar features.
    void compute(const cv::Mat& grey, bool withSquaresAndTilted);

    int step() const { return static_cast<int>(sum.step1()); }
    const std::int32_t* sumAt(int x, int y) const { return sum.ptr<std::int32_t>(y) + x; }
    const std::int32_t* tiltedAt(int x, int y) const { return tilted.ptr<std::int32_t>(y) + x; }
    const double* squaresAt(int x, int y) const { return sqsum.ptr<double>(y) + x; }

    cv::Mat sum;
    cv::Mat sqsum;
    cv::Mat tilted;
};

// The four corner offsets of a rectangle in an integral image of a given step: its sum is
// p[0] - p[1] - p[2] + p[3].
struct CornerOffsets {
    int p[4];
};

inline std::int32_t cornerSum(const std::int32_t* origin, const CornerOffsets& c)
{
    const auto v = [origin](int o) { return static_cast<std::uint32_t>(origin[o]); };
    return static_cast<std::int32_t>(v(c.p[0]) - v(c.p[1]) - v(c.p[2]) + v(c.p[3]));
}

// A Haar feature laid out for integral images of one step.
struct PreparedHaarFeature {
    CornerOffsets corners[3];
    float weight[3] = {0.f, 0.f, 0.f};
    int rectCount = 0;
    bool tilted = false;
};

PreparedHaarFeature prepareHaarFeature(const cascade::HaarFeature& feature, int step);

// The window's variance normaliser, as the detector computes it over the window's interior
// (one pixel in from each side). False when the window is rejected before any stage: its
// interior is flat or varies by 10 grey levels or less.
bool haarNormFactor(const IntegralImage& integral, int x0, int y0, int width, int height, float& factor);

// The raw weighted rectangle sum, accumulated in float in rectangle order.
inline float haarRawValue(const PreparedHaarFeature& f, const std::int32_t* sumOrigin, const std::int32_t* tiltedOrigin)
{
    const std::int32_t* origin = f.tilted ? tiltedOrigin : sumOrigin;
    float value = f.weight[0] * static_cast<float>(cornerSum(origin, f.corners[0])) +
                  f.weight[1] * static_cast<float>(cornerSum(origin, f.corners[1]));
    if (f.rectCount > 2)
        value += f.weight[2] * static_cast<float>(cornerSum(origin, f.corners[2]));
    return value;
}

// The value a tree node compares with its threshold.
inline float haarFeatureValue(const PreparedHaarFeature& f, const std::int32_t* sumOrigin,
                              const std::int32_t* tiltedOrigin, float normFactor)
{
    return haarRawValue(f, sumOrigin, tiltedOrigin) * normFactor;
}

// An LBP feature laid out for integral images of one step: the 4x4 grid corners of its 3x3 blocks.
struct PreparedLbpFeature {
    int grid[16];
};

PreparedLbpFeature prepareLbpFeature(const cascade::LbpFeature& feature, int step);

// The 8-bit code: each outer block whose sum is at least the centre block's sets its bit,
// clockwise from top-left (128) to middle-left (1).
inline int lbpCode(const PreparedLbpFeature& f, const std::int32_t* sumOrigin)
{
    const auto block = [&](int a, int b, int c, int d) {
        return cornerSum(sumOrigin, CornerOffsets{{f.grid[a], f.grid[b], f.grid[c], f.grid[d]}});
    };
    const std::int32_t centre = block(5, 6, 9, 10);
    return (block(0, 1, 4, 5) >= centre ? 128 : 0) | (block(1, 2, 5, 6) >= centre ? 64 : 0) |
           (block(2, 3, 6, 7) >= centre ? 32 : 0) | (block(6, 7, 10, 11) >= centre ? 16 : 0) |
           (block(10, 11, 14, 15) >= centre ? 8 : 0) | (block(9, 10, 13, 14) >= centre ? 4 : 0) |
           (block(8, 9, 12, 13) >= centre ? 2 : 0) | (block(4, 5, 8, 9) >= centre ? 1 : 0);
}

} // namespace quellar

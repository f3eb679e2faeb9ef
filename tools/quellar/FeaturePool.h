// Every candidate feature of a window: the pool a stage's weak learners choose from. Kept
// compact (a few bytes per feature), since large windows with mode ALL have millions.
#pragma once

#include "formats/cascade/CascadeModel.h"
#include "tools/quellar/TrainingOptions.h"

#include <cstdint>
#include <vector>

namespace quellar {

// Haar pool: Haar-like features made of cells of dx x dy pixels at every size and position
// that fits. Each has the whole feature area with weight -1 first, then its weighted part.
// BASIC: 2x1, 1x2 (one cell +2), 3x1, 1x3 (middle +3), 2x2 (diagonal cells +2 each). CORE
// adds 4x1, 1x4 (middle two cells +2) and 3x3 (centre +9). ALL adds the 45 degree versions of
// all but 2x2. 24x24 gives 162,336 BASIC, 210,400 CORE and 263,728 ALL features.
// LBP pool: every block size and position whose 3x3 grid fits (8,464 at 24x24).
class FeaturePool {
public:
    static FeaturePool haar(int width, int height, HaarMode mode);
    static FeaturePool lbp(int width, int height);
    // The size of the pool haar() or lbp() would make, and the memory it takes, without making
    // it: large windows give pools no machine can hold.
    static std::size_t count(cascade::FeatureType type, int width, int height, HaarMode mode);
    static std::size_t bytesFor(std::size_t features);

    cascade::FeatureType type() const { return type_; }
    std::size_t size() const { return entries_.size(); }
    cascade::HaarFeature haarFeature(std::size_t index) const;
    cascade::LbpFeature lbpFeature(std::size_t index) const;

private:
    struct Entry {
        std::uint16_t x, y, dx, dy; // LBP: x, y, block width and height
        std::uint8_t shape;
    };

    cascade::FeatureType type_ = cascade::FeatureType::Haar;
    std::vector<Entry> entries_;
};

} // namespace quellar

#pragma once
// What Confidence's workers read while they run: the scale factor, the minimum neighbours,
// the speed (slider 1006) and the "White" choice. Only the window's thread writes them (the
// sliders, and Start's scale); a worker reads them at each cycle, so a slider moved during a
// run counts from the next one.
#include <atomic>

namespace confidence {

struct ConfidenceState {
    std::atomic<double> scaleFactor{1.2};
    std::atomic<int> minNeighbours{3};
    std::atomic<int> speed{20};
    std::atomic<bool> white{true};
};

} // namespace confidence

#pragma once
// What Pelvane's workers read while they run: each cascade's scale factor and minimum
// neighbours and the "White" choice. Only the window's thread writes them (the sliders, and
// Start's values); a worker reads them at each detection call, so a slider moved during a run
// counts from the next frame.
#include <atomic>

namespace pelvane {

enum class Cascade { A, B };

struct CascadeSettings {
    std::atomic<double> scaleFactor{1.01};
    std::atomic<int> minNeighbours{1};
};

struct CompareState {
    CascadeSettings a;
    CascadeSettings b;
    std::atomic<bool> white{true};

    CascadeSettings& settings(Cascade which) { return which == Cascade::A ? a : b; }
    const CascadeSettings& settings(Cascade which) const { return which == Cascade::A ? a : b; }
};

} // namespace pelvane

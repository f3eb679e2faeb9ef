#pragma once
// What the run reads at every frame while the operator changes it. Only the window's thread
// writes these values, except the frame counter (the run counts frames) and the frame
// advance (set by the space bar, cleared by the run). The run never reads a widget.
#include "multianalyzer/core/ColourTable.h"

#include <array>
#include <atomic>

namespace nimbrel {

struct SlotSettings {
    std::atomic<bool> enabled{false};
    std::atomic<int> colourIndex{0};
    std::atomic<double> scaleFactor{1.05};
    std::atomic<int> minNeighbours{3};
};

class LiveSettings {
public:
    LiveSettings()
    {
        for (int k = 0; k < kSlotCount; ++k)
            slotValues[std::size_t(k)].colourIndex = k; // slot k starts with colour k
    }
    LiveSettings(const LiveSettings&) = delete;
    LiveSettings& operator=(const LiveSettings&) = delete;

    SlotSettings& slot(int k) { return slotValues[std::size_t(k)]; }
    const SlotSettings& slot(int k) const { return slotValues[std::size_t(k)]; }

    std::atomic<bool> running{false};
    std::atomic<bool> recorder{false};
    std::atomic<bool> frameByFrame{false};
    std::atomic<bool> dataToDesktop{false};
    std::atomic<bool> segmentation{false};
    std::atomic<bool> white{true}; // the "White" radio button: white detection lines
    std::atomic<bool> frameAdvance{false};

    std::array<SlotSettings, kSlotCount> slotValues;

    // The watershed segmentation's thresholds and the values pixels above them are set to.
    std::atomic<double> binaryThreshold{40.0};
    std::atomic<double> binarySetTo{255.0};
    std::atomic<double> peaksThreshold{0.4};
    std::atomic<double> peaksSetTo{1.0};

    std::atomic<int> frameCounter{0}; // frames read in the current run
};

} // namespace nimbrel

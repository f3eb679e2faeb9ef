#include "comparer/core/SliderRules.h"

#include "detection/SliderValues.h"

#include <algorithm>

namespace pelvane {

int sliderMaximum(SliderKind kind) { return kind == SliderKind::Scale ? 10 : 20; }

SliderReading sliderReading(SliderKind kind, int position)
{
    const int p = std::clamp(position, 0, sliderMaximum(kind));
    if (kind == SliderKind::Scale) {
        return {QString::asprintf("%.02f", p * 0.02 + 1), detection::scaleFactorAt(p, 1, 0.02), p * 12 + 2};
    }
    // Right-aligned in two places and followed by a blank, so a shorter text covers a longer.
    return {QString::asprintf("%2d ", p), double(detection::minNeighboursAt(p, 0)), (p / 2) * 12 + 2};
}

} // namespace pelvane

#include "comparer/core/SliderRules.h"

#include <algorithm>

namespace pelvane {

int sliderMaximum(SliderKind kind) { return kind == SliderKind::Scale ? 10 : 20; }

SliderReading sliderReading(SliderKind kind, int position)
{
    const int p = std::clamp(position, 0, sliderMaximum(kind));
    if (kind == SliderKind::Scale) {
        const double scale = p * 0.02 + 1;
        return {QString::asprintf("%.02f", scale), scale <= 1 ? 1.01 : scale, p * 12 + 2};
    }
    // Right-aligned in two places and followed by a blank, so a shorter text covers a longer.
    return {QString::asprintf("%2d ", p), double(std::max(p, 1)), (p / 2) * 12 + 2};
}

} // namespace pelvane

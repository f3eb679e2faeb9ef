/*
 * Converts trackbar positions to detector scale factors and back, and clamps neighbour counts.
 */
#include "monitor/core/ScalePosition.h"

#include <algorithm>
#include <cmath>

namespace monitor {

double scaleFromPosition(int position)
{
    const int p = std::clamp(position, kPositionMin, kPositionMax);
    if (p == kPositionMax)
        return 1.01;
    return (20 - p) * 0.02 + 1.0;
}

int positionFromScale(double scaleFactor)
{
    if (!std::isfinite(scaleFactor))
        return kNewCameraScalePosition;
    // For example, 1.30 gives 20 - 0.30 / 0.02 = 5; adding 0.5 and flooring keeps 5 even when the
    // inexact division lands just below it.
    const double position = std::floor(20.0 - (scaleFactor - 1.0) / 0.02 + 0.5);
    // Compare as doubles: a huge value must not overflow the conversion.
    return static_cast<int>(std::clamp(position, double(kPositionMin), double(kPositionMax)));
}

int neighboursPosition(int minNeighbours) { return std::clamp(minNeighbours, kPositionMin, kPositionMax); }

} // namespace monitor

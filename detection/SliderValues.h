#pragma once
// How a detecting program's slider becomes the detector's values: position p stands p steps
// along a scale that starts at the program's first value. A scale factor of 1 or less is
// refused by OpenCV and becomes 1.01; the neighbours are at least 1.
#include <algorithm>

namespace detection {

inline constexpr double kLowestScaleFactor = 1.01;

// first + step * p, or 1.01 where that is 1 or less.
inline double scaleFactorAt(int position, double first, double step)
{
    const double scale = first + step * position;
    return scale <= 1 ? kLowestScaleFactor : scale;
}

// first + p, at least 1.
inline int minNeighboursAt(int position, int first) { return std::max(first + position, 1); }

} // namespace detection

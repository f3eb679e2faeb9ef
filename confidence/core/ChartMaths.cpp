/*
 * Turns a level weight into the next strip-chart point: a height from the clamped weight, a line
 * from the previous point, a 4 x 4 dot, and the state for the next call, whose x stops advancing
 * once the chart scrolls.
 */
#include "confidence/core/ChartMaths.h"

#include <algorithm>
#include <cmath>

namespace confidence {

float chartY(double weight)
{
    // NaN is taken as the lowest weight before clamping, because std::clamp would pass NaN
    // through.
    const double v = std::isnan(weight) ? Chart::kLowestWeight
                                        : std::clamp(weight, Chart::kLowestWeight, Chart::kHighestWeight);
    // Weight 3.0 gives 360 - 3.04 / 0.0304 = 260; weight 0.04 gives about 357.37, just under the
    // base line.
    return static_cast<float>(Chart::kBottom - (v + 0.04) / double(Chart::kUnitsPerPixel));
}

ChartPoint AddPoint(const ChartState& state, double weight)
{
    ChartPoint point;
    const float x = state.lastX + Chart::kStep;
    const float y = chartY(weight);
    point.lineFrom = QPointF(state.lastX, state.lastY);
    point.lineTo = QPointF(x, y);
    // y is at most 357.4 and at least 260, x at most 330: truncation is safe.
    point.dot = QRect(static_cast<int>(x) - 2, static_cast<int>(y) - 2, 4, 4);
    point.scrolls = x >= Chart::kScrollFrom;
    point.next.lastY = y;
    // Once scrolling starts at x 326, every later point lands at 330 and the next one still starts
    // from 326.
    point.next.lastX = point.scrolls ? state.lastX : x;
    return point;
}

} // namespace confidence

#pragma once
// The confidence strip chart in numbers: each detection's level weight becomes one point,
// joined to the one before, 4 pixels to its right; once the newest point would stand at x 328
// or beyond, the chart scrolls 4 pixels left instead and the points stay at x 326. Dialog
// pixels; floats as the chart keeps them, computed in double.
#include <QPointF>
#include <QRect>

namespace confidence {

namespace Chart {
inline constexpr int kLeft = 26;
inline constexpr int kTop = 260;
inline constexpr int kRight = 330;  // the base line's right end
inline constexpr int kBottom = 360;
inline constexpr int kBaseLineY = 357;
inline constexpr int kScrollRight = 337; // the scrolled area ends before this column
inline constexpr int kStep = 4;
inline constexpr float kUnitsPerPixel = 0.0304f; // 3.04 weight units over the 100 pixels
inline constexpr double kLowestWeight = 0.04;
inline constexpr double kHighestWeight = 3.0;
inline constexpr float kScrollFrom = 328; // a point at this x or beyond scrolls the chart
} // namespace Chart

struct ChartState {
    float lastX = Chart::kLeft;
    float lastY = Chart::kBaseLineY;
};

struct ChartPoint {
    QPointF lineFrom;
    QPointF lineTo;
    QRect dot;        // 4 x 4 around the new point, before any scroll
    bool scrolls = false;
    ChartState next;
};

// The height of a weight: clamped to 0.04 .. 3.0 (NaN as 0.04, on the base line).
float chartY(double weight);

ChartPoint AddPoint(const ChartState& state, double weight);

} // namespace confidence

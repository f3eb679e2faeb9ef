/*
 * Fixes the two-band meter's geometry to its 208 x 130 window: the dial fills the needle meter's
 * MeterGeometry fields, and each series gets a band with two arcs precomputed at every whole
 * degree from 1 to 179. multiMeterAngle() maps a value to degrees, and multiMeterPolygons() builds
 * from the arcs the filled band up to that angle and the polygon that erases the rest out to 179.
 */
#include "widgets/MultiMeterGeometry.h"

#include <algorithm>
#include <cmath>

namespace rtChartFramework {
namespace {

// The drawing rectangle of the 208 x 130 window.
constexpr float kDrawX = 2, kDrawY = 2, kDrawWidth = MultiMeter::kWidth - 2, kDrawHeight = 128;

int trunc(double v) { return static_cast<int>(v); }

} // namespace

MeterGeometry multiMeterDial()
{
    MeterGeometry g;
    g.width = MultiMeter::kWidth;
    g.height = MultiMeter::kHeight;
    const float width = kDrawWidth - 7;
    g.radius = trunc(width * 0.5);
    const float height = kDrawHeight - static_cast<float>(g.radius / 205.0 * 23 + 6);
    g.cx = trunc((kDrawX + (kDrawX + width)) * 0.5);
    g.cy = height + kDrawY;
    g.r92 = trunc(g.radius * 0.92);
    g.r95 = trunc(g.radius * 0.95);
    // Unlike the needle meter, no 2 is added: 99 - 91 gives 8.
    g.fontPixels = g.radius - g.r92;
    return g;
}

MeterScale multiMeterLabels()
{
    return {MultiMeter::kMinimum, (MultiMeter::kMaximum - MultiMeter::kMinimum) / 10, MultiMeter::kMaximum, true};
}

std::optional<MultiMeterBand> multiMeterBand(int series)
{
    if (series < 0 || series >= MultiMeter::kSeriesCount)
        return std::nullopt;
    MultiMeterBand band;
    band.cx = trunc((kDrawX + (kDrawX + kDrawWidth)) * 0.5 * 0.95);
    // Each further series is 16 pixels narrower before scaling: series 0 gives trunc(206 x 0.36) =
    // 74, series 1 trunc(190 x 0.36) = 68.
    band.outerRadius = trunc((kDrawWidth - series * (MultiMeter::kBandThickness + 12)) * 0.5 * 0.72);
    band.innerRadius = band.outerRadius - MultiMeter::kBandThickness;
    band.cy = trunc((kDrawHeight - 14) + kDrawY);
    for (int k = 0; k < MultiMeter::kArcEntries; ++k) {
        const double a = (k + 1) * kRadiansPerDegree;
        const auto at = [&](double r) {
            // x subtracts the cosine because angles start at the left; y subtracts the sine
            // because screen y grows downward.
            return QPointF(static_cast<float>(band.cx - std::cos(a) * r), static_cast<float>(band.cy - std::sin(a) * r));
        };
        band.outerArc[std::size_t(k)] = at(band.outerRadius);
        band.innerArc[std::size_t(k)] = at(band.innerRadius);
    }
    return band;
}

std::optional<double> multiMeterAngle(double value)
{
    // Values below 1, and NaN, which fails the comparison, give no angle; 1 gives 18, and 10 gives
    // 180, capped at 178.
    if (!(value >= 1)) // NaN too
        return std::nullopt;
    value = std::clamp<double>(value, MultiMeter::kMinimum, MultiMeter::kMaximum);
    const double g = value * 180.0 / (MultiMeter::kMaximum - MultiMeter::kMinimum);
    return std::min(g, MultiMeter::kLargestAngle);
}

MultiMeterPolygons multiMeterPolygons(const MultiMeterBand& band, double m)
{
    m = std::clamp(m, 0.0, MultiMeter::kLargestAngle);
    constexpr int last = MultiMeter::kArcEntries - 1; // 178: angle 179
    // Example: m = 45.5 takes outer entries 0 to 45 (angles 1 to 46), then inner entries 45 down
    // to 1.
    const int whole = trunc(m);
    MultiMeterPolygons p;

    // The outer arc up to the band's end, then the inner arc back towards the start.
    for (int k = 0; k < m; ++k)
        p.band << band.outerArc[std::size_t(k)];
    for (int k = whole; k >= 1; --k)
        p.band << band.innerArc[std::size_t(k)];

    // From the end to the right end, one pixel beyond the band on either side.
    const auto outward = [](int k) { return k < 91 ? -1.0 : 1.0; };
    for (int k = std::max(trunc(m - 1), 0); k <= last; ++k)
        p.erase << band.outerArc[std::size_t(k)] + QPointF(outward(k), -1);
    if (m < MultiMeter::kLargestAngle)
        for (int k = last; k > m; --k)
            p.erase << band.innerArc[std::size_t(k)] + QPointF(-outward(k), 1);
    return p;
}

} // namespace rtChartFramework

#pragma once
// The two-band meter's arithmetic, free of windows and fonts: the dial (centre, radii, ticks,
// labels and where they stand for a measured text size) and, for a value, the band polygon
// and the polygon that erases the rest of that band. Window pixels; angles in
// degrees, 0 at the left end of the half circle, 90 at the top, 180 at the right end.
#include "widgets/MeterGeometry.h"

#include <QPointF>
#include <QPolygonF>

#include <array>
#include <optional>

namespace rtChartFramework {

namespace MultiMeter {
inline constexpr int kWidth = 208;
inline constexpr int kHeight = 130;
inline constexpr int kSeriesCount = 2;
inline constexpr int kMinimum = 0;
inline constexpr int kMaximum = 10;
inline constexpr int kBandThickness = 4;
// The widest band angle; the band never closes the half circle.
inline constexpr double kLargestAngle = 178;
// One entry per whole degree from 1 to 179.
inline constexpr int kArcEntries = 179;
} // namespace MultiMeter

// The dial: the needle meter's dial geometry for the meter's 208 x 130 window, the window
// (2, 2, 206, 128) narrowed by 7 and lowered by (R / 205) x 23 + 6: centre (101, 112.893),
// R 99, long ticks from 91, short ticks from 94, labels of 8 pixels. Its ticks are
// meterTicks(), its labels meterLeftLabels() and meterRightLabels() of multiMeterLabels(),
// placed by leftLabelPosition() and rightLabelPosition() with kFirstRightLabelInset.
MeterGeometry multiMeterDial();
// 0 to 10 in integer steps of 1.
MeterScale multiMeterLabels();
// The first right-hand label ("10") stands this much further right than the needle meter's.
inline constexpr double kFirstRightLabelInset = 5;

// One series' band: its centre and radii, and the two arcs (entry k at angle k + 1).
struct MultiMeterBand {
    int cx = 0;          // 99
    int cy = 0;          // 116
    int outerRadius = 0; // 74 for series 0, 68 for series 1
    int innerRadius = 0; // 70 and 64
    std::array<QPointF, MultiMeter::kArcEntries> outerArc{};
    std::array<QPointF, MultiMeter::kArcEntries> innerArc{};
};
// None for a series other than 0 and 1.
std::optional<MultiMeterBand> multiMeterBand(int series);

// The band's angle for a value: the value clamped to the scale, 18 degrees per unit, at most
// 178. None when the value is ignored (below 1, or not a number).
std::optional<double> multiMeterAngle(double value);

struct MultiMeterPolygons {
    QPolygonF band;  // filled in the series colour
    QPolygonF erase; // filled white: from the band's end to the right end
};
// Both polygons for a band at angle m (from multiMeterAngle).
MultiMeterPolygons multiMeterPolygons(const MultiMeterBand& band, double m);

} // namespace rtChartFramework

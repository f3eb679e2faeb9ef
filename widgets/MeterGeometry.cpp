/*
 * Computes the needle meter's layout from the window width alone: meterGeometry() derives centre,
 * radii, label size and needle scale, and the tick, label and needle functions all take that
 * result. Angles run from 0 at the left end of the half circle to 180 at the right end, and pixel
 * positions are truncated toward zero. Label placement takes a measured text size from the caller.
 * needleAt() turns the box from restNeedleBox() by the angle that needleAngle() derives from a
 * MeterScale.
 */
#include "widgets/MeterGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rtChartFramework {
namespace {

// Truncates toward zero, so a negative coordinate such as -2.7 becomes -2, not -3.
int trunc(double v) { return static_cast<int>(v); }

// Coordinates pass through float, so corners carry only float precision though held in a QPointF.
QPointF toFloat(double x, double y) { return QPointF(static_cast<float>(x), static_cast<float>(y)); }

} // namespace

MeterScale MeterScale::fromMinimumAndStep(double minimum, double step)
{
    // The maximum here is ten steps above the minimum: minimum 5 and step 2 give maximum 25.
    return {minimum, step, step * 10 + minimum, false};
}

MeterScale MeterScale::percent() { return {0, 10, 100, true}; }

int meterHeightFor(int width) { return trunc(width * 0.77); }

MeterGeometry meterGeometry(int width)
{
    MeterGeometry g;
    g.width = width;
    g.height = meterHeightFor(width);
    // Example: width 200 gives height 154, radius 96, cx 98, cy = 2 + 154 - (96 / 205 x 53 + 6),
    // about 125.18, r92 88, r95 91, labels of 10 pixels and a needle about 95 x 16.7.
    g.radius = trunc((width - 7) / 2.0);
    g.cx = trunc((width - 3) / 2.0);
    const double R = g.radius;
    g.cy = static_cast<float>(2 + g.height - (R / 205.0 * 53.0 + 6.0));
    g.r92 = trunc(R * 0.92);
    g.r95 = trunc(R * 0.95);
    g.fontPixels = g.radius - g.r92 + 2;
    g.scale = R / 207.0;
    g.needleWidth = kNeedleImageWidth * g.scale;
    g.needleHeight = kNeedleImageHeight * g.scale;
    return g;
}

std::vector<MeterTick> meterTicks(const MeterGeometry& g)
{
    std::vector<MeterTick> ticks;
    ticks.reserve(50);
    for (int side : {-1, 1}) {
        for (int i = 1; i <= 25; ++i) {
            // Ticks stand 3.6 degrees apart, so 1 to 25 cover 3.6 to 90 degrees; side -1 mirrors
            // them into the left quarter, side 1 into the right, and both tick 25 entries fall at
            // the top.
            const double a = 3.6 * i * kRadiansPerDegree;
            // Tick 1 and every fifth tick start from r92, so they reach further in than the
            // others, which start from r95.
            const double inner = (i == 1 || i % 5 == 0) ? g.r92 : g.r95;
            const auto at = [&](double r) {
                return QPoint(trunc(g.cx + side * std::cos(a) * r), trunc(g.cy - std::sin(a) * r));
            };
            ticks.push_back({at(g.radius), at(inner)});
        }
    }
    return ticks;
}

QString meterLabel(double value, bool integerLabels)
{
    // Non-integer labels below 1 keep two decimals and drop the leading character, so 0.05 prints
    // as ".05".
    if (!integerLabels && value < 1) {
        char text[64];
        std::snprintf(text, sizeof text, "%0.2f", value);
        return QString::fromLatin1(text + 1);
    }
    // Other values print as whole numbers truncated toward zero; NaN and infinities give "0", and
    // the clamp keeps the cast to long long within range.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::clamp(value, -9.0e18, 9.0e18)));
}

QStringList meterLeftLabels(const MeterScale& scale)
{
    QStringList labels;
    if (scale.integerLabels) {
        // Integer scales step by a tenth of the whole-number span, in integer division: 0 to 100
        // gives 0, 10, 20, 30, 40, 50.
        const int step = (static_cast<int>(scale.maximum) - static_cast<int>(scale.minimum)) / 10;
        for (int n = 0, v = static_cast<int>(scale.minimum); n < 6; ++n, v += step)
            labels << QString::number(v);
        return labels;
    }
    // Other scales add the step in double: minimum, then up to five steps above it.
    double v = scale.minimum;
    for (int n = 0; n < 6; ++n, v += scale.step)
        labels << meterLabel(v, false);
    return labels;
}

QStringList meterRightLabels(const MeterScale& scale)
{
    QStringList labels;
    if (scale.integerLabels) {
        const int step = (static_cast<int>(scale.maximum) - static_cast<int>(scale.minimum)) / 10;
        // Counting down from the maximum: 0 to 100 gives 100, 90, 80, 70, 60.
        for (int n = 1, v = static_cast<int>(scale.maximum); n <= 5; ++n, v -= step)
            labels << QString::number(v);
        return labels;
    }
    double v = scale.maximum;
    for (int n = 1; n <= 5; ++n, v -= scale.step)
        labels << meterLabel(v, false);
    return labels;
}

QPoint leftLabelPosition(const MeterGeometry& g, int n, const QSizeF& size)
{
    // n is clamped only for the table lookup; the switch below reads the unclamped n, so an n
    // outside 0..5 gets no adjustment.
    const double a = 3.6 * kLeftLabelTicks[std::clamp(n, 0, 5)] * kRadiansPerDegree;
    int x = trunc(g.cx - std::cos(a) * g.r92);
    int y = trunc(g.cy - std::sin(a) * g.r92);
    const double w = size.width(), h = size.height();
    // The base point lies on the r92 circle at the label's tick; labels 1 and 2 are raised by part
    // of their height, 2 also moves 2 pixels right, and 4 and 5 are centred on it.
    switch (n) {
    case 1: y = trunc(y - h * 0.95 * 0.5); break;
    case 2:
        x = x + 2;
        y = trunc(y - h * 0.65 * 0.5);
        break;
    case 4:
    case 5: x = trunc(x - (w - 2) * 0.5); break;
    default: break;
    }
    return {x, y};
}

QPoint rightLabelPosition(const MeterGeometry& g, int n, const QSizeF& size, double firstInset)
{
    const double a = 3.6 * kRightLabelTicks[std::clamp(n, 1, 5) - 1] * kRadiansPerDegree;
    int x = trunc(g.cx + std::cos(a) * g.r92);
    int y = trunc(g.cy - std::sin(a) * g.r92);
    const double w = size.width(), h = size.height();
    // Label 1's right edge ends firstInset pixels past the point, 2 and 3 end at it and are
    // raised, 4 has 70 percent of its width to the left, and the rest are centred.
    switch (n) {
    case 1: x = trunc(x - (w - firstInset)); break;
    case 2:
    case 3:
        y = trunc(y - h * 0.65 * 0.5);
        x = trunc(x - w);
        break;
    case 4: x = trunc(x - w * 0.7); break;
    default: x = trunc(x - (w - 2) * 0.5); break;
    }
    return {x, y};
}

// Example: a first right label 30 pixels wide gives an offset of 26.
int labelOffsetFor(const QSizeF& firstRightLabel) { return trunc(firstRightLabel.width() - 4); }

NeedleCorners restNeedle(const MeterGeometry& g, int labelOffset)
{
    // At rest the needle lies level, centred on cy, from the r92 circle's left point plus the
    // label offset to 53 scaled pixels right of the centre.
    const double x0 = g.cx - g.r92 + labelOffset;
    const double xp = g.cx + kNeedlePivotFromRight * g.scale;
    const double half = g.needleHeight / 2;
    return {toFloat(x0, g.cy - half), toFloat(xp, g.cy - half), toFloat(x0, g.cy + half), toFloat(xp, g.cy + half)};
}

NeedleBox restNeedleBox(const MeterGeometry& g, int labelOffset)
{
    return {g.cx - g.r92 + labelOffset, trunc(g.cy - trunc(g.needleHeight / 2)), trunc(g.needleWidth),
            trunc(g.needleHeight)};
}

std::optional<double> needleAngle(const MeterScale& scale, double value)
{
    const double span = scale.maximum - scale.minimum;
    // A span that is zero, negative or NaN gives no angle. Example: 0 to 100 with value 25 gives
    // 45 degrees; 150 clamps to 180.
    if (!(span > 0))
        return std::nullopt;
    if (std::isnan(value))
        value = scale.minimum;
    value = std::clamp(value, scale.minimum, scale.maximum);
    return (value - scale.minimum) / (span / 180.0);
}

NeedleCorners needleAt(const MeterGeometry& g, const NeedleBox& box, double angle)
{
    // The pivot is 53 scaled pixels in from the box's right end and halfway down; the tip lies 152
    // scaled pixels from it along the angle, p0 and p2 sit half the height to either side of the
    // tip, p1 is p0 plus the width along the angle, and p3 completes the parallelogram.
    const double theta = angle * kRadiansPerDegree;
    const double s = g.scale, nw = g.needleWidth, half = g.needleHeight / 2;
    const double px = box.x + box.width - kNeedlePivotFromRight * s;
    const double py = box.y + g.needleHeight / 2;
    const double tx = px - kNeedlePivotFromTip * s * std::cos(theta);
    const double ty = py - kNeedlePivotFromTip * s * std::sin(theta);
    const double p0x = tx + std::sin(theta) * half, p0y = ty - std::cos(theta) * half;
    const double p1x = p0x + nw * std::cos(theta), p1y = p0y + nw * std::sin(theta);
    const double p2x = tx - std::sin(theta) * half, p2y = ty + std::cos(theta) * half;
    return {toFloat(p0x, p0y), toFloat(p1x, p1y), toFloat(p2x, p2y), toFloat(p1x + (p2x - p0x), p1y + (p2y - p0y))};
}

} // namespace rtChartFramework

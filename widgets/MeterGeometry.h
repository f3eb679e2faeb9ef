#pragma once
// The needle meter's arithmetic, free of windows and fonts: dial geometry from the window
// width, the 50 ticks, the 11 labels and where they stand, and the needle's parallelogram
// at rest and at a value. Lengths are window pixels, angles degrees unless said otherwise.
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace rtChartFramework {

// Degrees to radians with the dials' own value of pi, so angles land where the labels stand.
inline constexpr double kRadiansPerDegree = 3.1415926 / 180.0;

// The scale: minimum at the left end, minimum + 10 steps at the right end.
struct MeterScale {
    double minimum = 0;
    double step = 10;
    double maximum = 100;
    bool integerLabels = false; // the 0-100 form: every label "%d", integer steps

    static MeterScale fromMinimumAndStep(double minimum, double step);
    static MeterScale percent();
};

struct MeterGeometry {
    int width = 0;  // W
    int height = 0; // H = trunc(W * 0.77)
    int radius = 0; // R
    int cx = 0;
    float cy = 0;
    int r92 = 0;
    int r95 = 0;
    int fontPixels = 0; // label em size
    double scale = 0;   // s = R / 207
    double needleWidth = 0;
    double needleHeight = 0;
};

// The image the needle is drawn from: it points to its left end and turns about the point
// 152 pixels from it (53 from the right end).
inline constexpr int kNeedleImageWidth = 205;
inline constexpr int kNeedleImageHeight = 36;
inline constexpr int kNeedlePivotFromRight = 53;
inline constexpr int kNeedlePivotFromTip = 152;

int meterHeightFor(int width);
MeterGeometry meterGeometry(int width);

struct MeterTick {
    QPoint outer;
    QPoint inner;
};
// Left half then right half, i = 1 .. 25 each.
std::vector<MeterTick> meterTicks(const MeterGeometry& g);

// A label's text: below 1 "%0.2f" without its first character (".05"), else "%d".
QString meterLabel(double value, bool integerLabels);
// Left half from its bottom end up to the top (6 labels), right half from its bottom end up (5).
QStringList meterLeftLabels(const MeterScale& scale);
QStringList meterRightLabels(const MeterScale& scale);

// Tick numbers at which the labels stand: left n = 0..5, right n = 1..5.
inline constexpr std::array<int, 6> kLeftLabelTicks = {1, 5, 10, 15, 20, 25};
inline constexpr std::array<int, 5> kRightLabelTicks = {1, 5, 10, 15, 20};

// Top-left corner of left label n (0..5) of measured size `size`.
QPoint leftLabelPosition(const MeterGeometry& g, int n, const QSizeF& size);
// Top-left corner of right label n (1..5); the first one moves `firstInset` back right.
QPoint rightLabelPosition(const MeterGeometry& g, int n, const QSizeF& size, double firstInset = 0);
// The needle's shift, from the measured size of the first right-hand label.
int labelOffsetFor(const QSizeF& firstRightLabel);

struct NeedleBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Upper-left, upper-right, lower-left, lower-right; the first three place the image.
struct NeedleCorners {
    QPointF p0, p1, p2, p3;
};

// The needle at rest, pointing to the minimum, and the box SetValue turns it from.
NeedleCorners restNeedle(const MeterGeometry& g, int labelOffset);
NeedleBox restNeedleBox(const MeterGeometry& g, int labelOffset);

// The needle's angle for a value: clamped to the scale, NaN taken as the minimum; none
// when the scale is empty (step <= 0), which keeps the needle at rest.
std::optional<double> needleAngle(const MeterScale& scale, double value);
// The needle turned by `angle` degrees about the pivot derived from `box`.
NeedleCorners needleAt(const MeterGeometry& g, const NeedleBox& box, double angle);

} // namespace rtChartFramework

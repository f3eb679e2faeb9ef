#pragma once
// The rules by which a slot's scale factor and minimum neighbours follow the operator: the
// arrow steps, and the text typed into the fields, read when editing ends. The results are
// what the detector gets: a scale factor of at least 1.01 (OpenCV refuses 1 or less) and
// neighbours of at least 0.
#include <QString>

namespace nimbrel {

inline constexpr double kLowestScaleFactor = 1.01;

template <class Value>
struct SpinStep {
    bool changed = false; // when false, neither the field nor the value in use changes
    Value value{};
    QString text;         // the field's new text
};

// One arrow step on the scale factor field's text (read like the C runtime's atof, a
// non-number is 0): the upper arrow (change < 0) adds 0.01, the lower one (change > 0)
// takes 0.01 away. A lowering below 1.01 changes nothing; any other result below 1.01, or
// one that is not finite, becomes 1.01. Shown with "%.02f". A change of 0 changes nothing.
SpinStep<double> stepScaleFactor(const QString& text, int change);
// The same on the neighbours field (read as an integer), by 1, shown with "%d": a lowering
// below 0 changes nothing, a raising never goes below 0 nor past the integer range.
SpinStep<int> stepNeighbours(const QString& text, int change);

// A typed scale factor once editing ends: below 1.01 or not finite becomes 1.01, "%.02f";
// the value is the one shown.
SpinStep<double> typedScaleFactor(const QString& text);
// Typed neighbours once editing ends: below 0 becomes 0, "%d".
SpinStep<int> typedNeighbours(const QString& text);

QString scaleFactorText(double value);

} // namespace nimbrel

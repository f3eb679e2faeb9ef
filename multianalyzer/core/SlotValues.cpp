/*
 * Turns the text of the scale factor and neighbours fields into the value the detector uses and
 * the text the field shows next, both for arrow steps and for finished edits. Every path parses
 * with the platform's C-like readers and clamps with atLeastLowestScale or std::max(0, ...).
 * Results are wrapped in a SpinStep, and an empty SpinStep means the field and the value stay as
 * they were.
 */
#include "multianalyzer/core/SlotValues.h"

#include "platform/CNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nimbrel {
namespace {

double atLeastLowestScale(double value)
{
    // NaN fails every comparison, and isfinite also catches the infinities, so all non-finite
    // input goes to 1.01 together with values below it.
    return std::isfinite(value) && value >= kLowestScaleFactor ? value : kLowestScaleFactor;
}

SpinStep<double> scaleResult(double value)
{
    return {true, value, scaleFactorText(value)};
}

SpinStep<int> neighboursResult(int value) { return {true, value, QString::number(value)}; }

} // namespace

QString scaleFactorText(double value) { return QString::asprintf("%.02f", value); }

SpinStep<double> stepScaleFactor(const QString& text, int change)
{
    const double shown = platform::toDoubleLikeC(text);
    if (change < 0)
        return scaleResult(atLeastLowestScale(shown + 0.01));
    if (change > 0) {
        const double lowered = shown - 0.01;
        if (!std::isfinite(lowered))
            return scaleResult(kLowestScaleFactor);
        // Text "1.01" lowers to 1.00, below the floor, so the step is refused and the field keeps
        // its text.
        if (lowered < kLowestScaleFactor)
            return {};
        return scaleResult(lowered);
    }
    return {};
}

SpinStep<int> stepNeighbours(const QString& text, int change)
{
    const int shown = platform::toIntLikeC(text);
    if (change < 0)
        return neighboursResult(shown == std::numeric_limits<int>::max() ? shown : std::max(0, shown + 1));
    if (change > 0) {
        if (shown <= 0) // the lowering would go below 0
            return {};
        return neighboursResult(shown - 1);
    }
    return {};
}

SpinStep<double> typedScaleFactor(const QString& text)
{
    // The value in use is the one the field then shows.
    const QString shown = scaleFactorText(atLeastLowestScale(platform::toDoubleLikeC(text)));
    // Reading the formatted text back makes the value carry only two decimals: "1.2345" is shown
    // as "1.23" and used as 1.23.
    return {true, atLeastLowestScale(platform::toDoubleLikeC(shown)), shown};
}

SpinStep<int> typedNeighbours(const QString& text)
{
    return neighboursResult(std::max(0, platform::toIntLikeC(text)));
}

} // namespace nimbrel

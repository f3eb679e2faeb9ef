#include "multianalyzer/ui/WindowLabels.h"

#include "multianalyzer/core/ColourTable.h"

namespace nimbrel {
namespace {

const char* const kNumberWords[kSlotCount] = {"One", "Two", "Three", "Four", "Five", "Six"};
// The chart titles sit just above the charts, which are not evenly spaced at the top.
constexpr int kConfidenceLabelTop[kSlotCount] = {7, 100, 190, 280, 370, 460};
constexpr int kRowStep = 90; // slot k's row lies 90 k pixels below slot 0's

} // namespace

std::vector<WindowLabel> windowLabels()
{
    std::vector<WindowLabel> labels;
    for (int k = 0; k < kSlotCount; ++k) {
        const int y = kRowStep * k;
        labels.push_back({QStringLiteral("Cascade %1 Confidence Level").arg(QLatin1String(kNumberWords[k])),
                          {660, kConfidenceLabelTop[k]}});
        labels.push_back({QStringLiteral("Cascade"), {684, 55 + y}});
        labels.push_back({QStringLiteral("Scale Factor"), {850, 55 + y}});
        labels.push_back({QStringLiteral("Neighbors"), {913, 55 + y}});
    }
    return labels;
}

} // namespace nimbrel

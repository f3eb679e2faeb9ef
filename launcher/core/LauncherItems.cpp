#include "launcher/core/LauncherItems.h"

namespace launcher {

namespace {

// Each hit rectangle is the drawn rectangle widened by one pixel to the right and below, as
// for most items of the bar; items 9 and 10 follow the same rule, so that no point belongs to
// two items and the top rows of their icons are theirs.
const std::array<LauncherItem, kItemCount> kItems{{
    {"Oskarda", 78, "Oskarda", ":/launcher/138.png", {0, 30, 30, 40}, {0, 30, 31, 71}},
    {"Create List", 52, "Quindle", ":/launcher/141.png", {50, 34, 40, 33}, {50, 34, 91, 68}},
    {"Extract Vectors", 68, "Scrandle", ":/launcher/140.png", {0, 85, 40, 30}, {0, 85, 40, 116}},
    {"Merge Vectors", 64, "Fallowin", ":/launcher/142.png", {50, 80, 40, 40}, {50, 80, 90, 121}},
    {"Renumber", 48, "Tallybrook", ":/launcher/143.png", {0, 130, 40, 40}, {0, 130, 41, 171}},
    {"Select", 32, "Quorrel", ":/launcher/144.png", {57, 130, 33, 40}, {57, 130, 91, 171}},
    {"Stillara", 64, "Stillara", ":/launcher/146.png", {0, 184, 40, 32}, {0, 184, 40, 217}},
    {"Tolvane", 68, "Tolvane", ":/launcher/147.png", {50, 180, 40, 40}, {50, 180, 91, 221}},
    {"Pelvane", 80, "Pelvane", ":/launcher/153.png", {0, 220, 40, 40}, {0, 220, 41, 261}},
    {"Monitor", 80, "Monitor", ":/launcher/163.png", {50, 222, 40, 40}, {50, 222, 91, 263}},
    {"Confidence", 88, "Confidence", ":/launcher/164.png", {0, 264, 40, 40}, {0, 264, 41, 305}},
    {"Trainer", 38, "Brixtrain", ":/launcher/165.png", {50, 264, 40, 40}, {50, 264, 91, 305}},
    {"Nimbrel", 92, "Nimbrel", ":/launcher/166.png", {0, 308, 40, 40}, {0, 308, 41, 349}},
}};

} // namespace

const std::array<LauncherItem, kItemCount>& launcherItems() { return kItems; }

const LauncherItem& launcherItem(int number) { return kItems.at(static_cast<std::size_t>(number - 1)); }

int HitTestMenuItem(const QPoint& point)
{
    for (int i = 0; i < kItemCount; ++i) {
        if (kItems[static_cast<std::size_t>(i)].hit.contains(point))
            return i + 1;
    }
    return 0;
}

bool onCloseDot(const QPoint& point, const QSize& dotSize)
{
    return point.x() >= 87 - dotSize.width() && point.y() <= dotSize.height() + 7;
}

QColor titleColour(const QColor& sampled)
{
    const int mean = (sampled.red() + sampled.green() + sampled.blue()) / 3;
    return mean < 200 ? QColor(255, 255, 255) : QColor(1, 1, 1);
}

} // namespace launcher

#pragma once
// The launcher bar's layout: the thirteen program items with their icons and hit rectangles,
// the close dot and the title's colour rule. Bar pixels throughout, (0, 0) the bar's top-left.
#include "platform/WinRect.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

namespace launcher {

inline constexpr int kBarWidth = 90;
inline constexpr int kBarHeight = 354;
inline constexpr int kItemCount = 13;
// Every tooltip of the bar is this high.
inline constexpr int kTooltipHeight = 20;

struct LauncherItem {
    const char* label;        // the tooltip text
    int tooltipWidth;         // pixels
    const char* programFile;  // the program's file name in its folder
    const char* icon;         // the icon's resource path
    QRect drawn;              // where the icon is drawn, unscaled
    platform::WinRect hit;    // where a press or a rest selects the item
};

// The items in hit-test order; item n of the bar is element n - 1.
const std::array<LauncherItem, kItemCount>& launcherItems();
// The item of number 1 to 13.
const LauncherItem& launcherItem(int number);

// The number (1 to 13) of the first item whose hit rectangle holds the point, else 0.
int HitTestMenuItem(const QPoint& point);

// Whether a press is on the close dot, given the dot's size as the last paint measured it
// (0 x 0 before the first paint): x >= 87 - width and y <= height + 7.
bool onCloseDot(const QPoint& point, const QSize& dotSize);

// The title's colour over the sampled pixel of what lies behind the bar: white when the
// integer mean of red, green and blue is below 200, else RGB(1, 1, 1) (pure black would be
// a gap).
QColor titleColour(const QColor& sampled);

} // namespace launcher

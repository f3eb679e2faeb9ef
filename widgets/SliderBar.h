#pragma once
// A slider's value drawn as a green capsule under the slider: a bar from the rectangle's left
// edge whose length grows with the value, and a white strip that wipes what lay right of it.
#include "platform/WinRect.h"

#include <QRect>

class QPainter;

namespace rtChartFramework {

// The four shapes of a bar (L, T, R, B) at value v, all in whole pixels:
// H = B - T - 2, W = R - L - 2, r = H / 2, d = (W / 20) * v;
// erase box (L + d - r, T - 2, W - d + H, H + 4) in white; in green two circles in the boxes
// (L, T, H, H) and (L + d - H, T, H, H), and the body (L + r, T, d - H, H).
struct SliderBarShapes {
    QRect erase;
    QRect leftCap;
    QRect rightCap;
    QRect body;
};
SliderBarShapes sliderBarShapes(const platform::WinRect& bar, int value);

// Paints the shapes (white, then kBarGreen) with the painter as it is set up; the caller
// switches antialiasing on and moves pixel centres as its window wants.
void DrawSliderBar(QPainter& painter, const platform::WinRect& bar, int value);

} // namespace rtChartFramework

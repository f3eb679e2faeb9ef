#pragma once
// A rectangle as the Windows calls give it: left, top, right, bottom, with right and bottom
// outside the rectangle. QRect::right() and bottom() are inside, so never mix the two.
#include <QPoint>
#include <QRect>

namespace platform {

struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Left and top edges belong to the rectangle, right and bottom do not.
    bool contains(const QPoint& p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    static WinRect fromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    friend bool operator==(const WinRect&, const WinRect&) = default;
};

} // namespace platform

#pragma once
// The four camera panes of the main window, 320 x 240 each in a two-by-two grid; camera k is
// drawn into pane k.
#include "platform/WinRect.h"

#include <QPoint>

#include <array>
#include <optional>

namespace monitor {

inline constexpr int kCameraCount = 4;
inline constexpr int kViewWidth = 320;
inline constexpr int kViewHeight = 240;

// Client pixels; left and top edges belong to a pane, right and bottom ones do not.
inline constexpr std::array<platform::WinRect, kCameraCount> kPaneRects = {{
    {10, 10, 330, 250},
    {340, 10, 660, 250},
    {10, 260, 330, 500},
    {340, 260, 660, 500},
}};

// The pane holding the client point, tried in the order 0 to 3; nothing between panes.
std::optional<int> paneAt(const QPoint& clientPoint);

// Whether a camera number from a record names a pane (0..3); others are shown nowhere.
inline bool isPaneNumber(int cameraNumber) { return cameraNumber >= 0 && cameraNumber < kCameraCount; }

} // namespace monitor

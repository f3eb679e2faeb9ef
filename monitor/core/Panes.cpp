/*
 * Finds which of the four fixed pane rectangles holds a client point, if any.
 */
#include "monitor/core/Panes.h"

namespace monitor {

std::optional<int> paneAt(const QPoint& clientPoint)
{
    for (int k = 0; k < kCameraCount; ++k) {
        if (kPaneRects[static_cast<std::size_t>(k)].contains(clientPoint))
            return k;
    }
    return std::nullopt;
}

} // namespace monitor

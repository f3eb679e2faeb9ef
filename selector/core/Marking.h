#pragma once
// The rules of marking a region in the pane, without the pane: the rubber band's end corner,
// display-to-image conversion, the edge preview's numbers, the names of rotated copies and
// the row shown after a marking.
#include "selector/core/ImageRow.h"
#include "formats/PositiveList.h"

#include <QPoint>
#include <QSet>
#include <QString>
#include <opencv2/core.hpp>
#include <vector>

namespace selector {

// Inside the marking bounds: x <= displayed width and y <= displayed height (and not left of
// or above the pane's origin).
bool insideMarkingBounds(QPoint position, double displayedWidth, double displayedHeight);

// The rubber band's end corner for a drag from `start` to `pointer`. With the aspect rule the
// height follows the pointer and the width is trunc(|dy| * ratio) towards the pointer's side.
// Either way the corner is kept within 0..displayed size (truncated); the aspect rule stops
// at the edge without shortening the height.
QPoint markingEndCorner(QPoint start, QPoint pointer, bool aspectRule, double aspectRatio, double displayedWidth,
                        double displayedHeight);

// Two corners put in order (first top-left) and clamped to the displayed image.
struct DisplayRect {
    QPoint first;
    QPoint second;
    friend bool operator==(const DisplayRect&, const DisplayRect&) = default;
};
DisplayRect normalisedWithinDisplay(QPoint a, QPoint b, double displayedWidth, double displayedHeight);

// Display corners to image pixels: each coordinate times its scale, truncated; w and h the
// absolute differences.
positivelist::Region toImageRegion(const DisplayRect& rect, double scaleX, double scaleY);

// The median grey level: the first level whose cumulative count exceeds (columns * rows) / 2,
// or -1 (an empty image). The image must be 8-bit with one channel.
int MedianGrey(const cv::Mat& grey);

struct CannyThresholds {
    int lower = 0;
    int upper = 0;
};
// trunc(max(0, 0.67 m)) and trunc(min(255, 1.33 m)).
CannyThresholds cannyThresholdsFor(double median);

// The edge preview fitted into 160 x 150, each side at least one pixel.
inline constexpr int kEdgePreviewWidth = 160;
inline constexpr int kEdgePreviewHeight = 150;
cv::Size edgePreviewSize(int columns, int rows);

// The path of a rotated copy: "-<angle>" put before the extension (from the last "." of the
// file name), so "/s/a.png" at 10 degrees is "/s/a-10.png". A name without "." gets it at the end.
QString rotatedCopyPath(const QString& path, int angle);
// The angles of the rotated copies: 10, 20, ... 350.
std::vector<int> rotatedCopyAngles();

// The row to show after a marking: the first row after the shown image's row that is not
// one of the copies just made. -1 when there is none.
int nextRowAfter(const std::vector<ImageRow>& rows, int shownRow, const QSet<QString>& justInserted);

} // namespace selector

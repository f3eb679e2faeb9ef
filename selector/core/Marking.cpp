/*
 * Implements the marking arithmetic as separate functions. A drag becomes a region by passing the
 * end corner from markingEndCorner through normalisedWithinDisplay and then toImageRegion. The
 * remaining functions give the median-based Canny thresholds, the edge preview size, the names and
 * angles of rotated copies, and the row to show next.
 */
#include "selector/core/Marking.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace selector {

bool insideMarkingBounds(QPoint position, double displayedWidth, double displayedHeight)
{
    // The edges are inclusive: x equal to the displayed width still counts as inside.
    return position.x() >= 0 && position.y() >= 0 && position.x() <= displayedWidth &&
           position.y() <= displayedHeight;
}

QPoint markingEndCorner(QPoint start, QPoint pointer, bool aspectRule, double aspectRatio, double displayedWidth,
                        double displayedHeight)
{
    QPoint end = pointer;
    if (aspectRule) {
        // The width follows the height: a dy of 40 at ratio 1.5 gives d = 60.
        const int d = static_cast<int>(std::abs(pointer.y() - start.y()) * aspectRatio);
        // A pointer exactly at the start's x puts the corner to the left, at start.x - d.
        end.setX(pointer.x() > start.x() ? start.x() + d : start.x() - d);
    }
    const int maxX = static_cast<int>(displayedWidth);
    const int maxY = static_cast<int>(displayedHeight);
    // max(0, ...) keeps clamp's upper bound from falling below 0 for an empty display. The clamp
    // comes after the aspect rule, so the width can be cut at an edge while the height stays.
    end.setX(std::clamp(end.x(), 0, std::max(0, maxX)));
    end.setY(std::clamp(end.y(), 0, std::max(0, maxY)));
    return end;
}

DisplayRect normalisedWithinDisplay(QPoint a, QPoint b, double displayedWidth, double displayedHeight)
{
    const int maxX = std::max(0, static_cast<int>(displayedWidth));
    const int maxY = std::max(0, static_cast<int>(displayedHeight));
    const auto clampX = [&](int x) { return std::clamp(x, 0, maxX); };
    const auto clampY = [&](int y) { return std::clamp(y, 0, maxY); };
    // Taking the minimum and maximum per axis before clamping makes first the top-left corner for
    // a drag in any direction.
    return {QPoint(clampX(std::min(a.x(), b.x())), clampY(std::min(a.y(), b.y()))),
            QPoint(clampX(std::max(a.x(), b.x())), clampY(std::max(a.y(), b.y())))};
}

positivelist::Region toImageRegion(const DisplayRect& rect, double scaleX, double scaleY)
{
    // Corners (10,20) and (30,50) at scale 2.5 give (25,50) and (75,125), so the region is 25, 50,
    // 50, 75.
    const int x1 = static_cast<int>(rect.first.x() * scaleX);
    const int y1 = static_cast<int>(rect.first.y() * scaleY);
    const int x2 = static_cast<int>(rect.second.x() * scaleX);
    const int y2 = static_cast<int>(rect.second.y() * scaleY);
    return {x1, y1, std::abs(x2 - x1), std::abs(y2 - y1)};
}

int MedianGrey(const cv::Mat& grey)
{
    if (grey.empty() || grey.type() != CV_8UC1)
        return -1;
    // One count per grey level. long long keeps very large images from overflowing a count.
    long long histogram[256] = {};
    for (int r = 0; r < grey.rows; ++r) {
        const uchar* row = grey.ptr<uchar>(r);
        for (int c = 0; c < grey.cols; ++c)
            ++histogram[row[c]];
    }
    // half is total / 2, rounded down. For the four pixels 10, 20, 30, 40, half is 2 and the sums
    // run 1, 2, 3, so 30 is returned, the upper of the two middle values.
    const long long half = static_cast<long long>(grey.cols) * grey.rows / 2;
    long long cumulative = 0;
    for (int level = 0; level < 256; ++level) {
        cumulative += histogram[level];
        if (cumulative > half)
            return level;
    }
    return -1;
}

CannyThresholds cannyThresholdsFor(double median)
{
    // A median of 100 gives 67 and 133. A median of 200 gives 134 and 255, since 266 is capped.
    return {static_cast<int>(std::max(0.0, 0.67 * median)), static_cast<int>(std::min(255.0, 1.33 * median))};
}

cv::Size edgePreviewSize(int columns, int rows)
{
    // Non-positive sizes give 1 x 1, which also avoids dividing by zero below.
    if (columns <= 0 || rows <= 0)
        return {1, 1};
    // r is the height at the full preview width. 640 x 480 gives r = 120, so 160 x 120. 400 x 800
    // gives r = 320, over 150, so the size becomes 75 x 150.
    const double r = static_cast<double>(rows) / columns * kEdgePreviewWidth;
    int width = kEdgePreviewWidth;
    int height = static_cast<int>(r);
    if (r > kEdgePreviewHeight) {
        width = static_cast<int>(static_cast<double>(columns) / rows * kEdgePreviewHeight);
        height = kEdgePreviewHeight;
    }
    // An extreme aspect ratio can truncate one side to 0, and max raises it to 1.
    return {std::max(1, width), std::max(1, height)};
}

QString rotatedCopyPath(const QString& path, int angle)
{
    const QString tag = u'-' + QString::number(angle);
    const QString name = platform::fileNameOf(path);
    // The dot is searched for in the file name only, so a dot in a folder name is not taken as an
    // extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return path + tag;
    // The name is the path's tail, so its dot index is shifted by the length of the part before
    // it.
    const qsizetype at = path.size() - name.size() + dot;
    return path.left(at) + tag + path.mid(at);
}

std::vector<int> rotatedCopyAngles()
{
    std::vector<int> angles;
    // This gives 35 angles, from 10 to 350. 0 is not included.
    for (int angle = 10; angle < 360; angle += 10)
        angles.push_back(angle);
    return angles;
}

int nextRowAfter(const std::vector<ImageRow>& rows, int shownRow, const QSet<QString>& justInserted)
{
    if (shownRow < 0)
        return -1;
    for (int i = shownRow + 1; i < static_cast<int>(rows.size()); ++i) {
        // Rows that are copies just made are skipped, so the next row shown is one that existed
        // before the marking.
        if (!justInserted.contains(rows[static_cast<std::size_t>(i)].path))
            return i;
    }
    return -1;
}

} // namespace selector

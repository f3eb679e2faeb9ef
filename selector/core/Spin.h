#pragma once
// Spin: 35 copies of a marked image, each turned about the marked rectangle's centre by
// 10, 20, ... 350 degrees counter-clockwise, written beside the image.
#include "formats/PositiveList.h"

#include <QString>
#include <opencv2/core.hpp>
#include <vector>

namespace selector {

struct RotatedCopy {
    int angle = 0;
    QString path;
    bool written = false;
};

// The turn about the rectangle's centre (integer halves truncated), scale 1, bilinear, the
// image's own size, black border.
cv::Mat rotatedCopy(const cv::Mat& image, const positivelist::Region& region, int angle);

// Makes and writes every copy (in parallel); the format follows each name's extension and the
// image keeps its depth and channels. Copies whose rotation or write failed are not written.
std::vector<RotatedCopy> writeRotatedCopies(const cv::Mat& image, const QString& path,
                                            const positivelist::Region& region);

} // namespace selector

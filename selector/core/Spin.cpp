/*
 * Makes the spin copies of a marked image. Each angle from rotatedCopyAngles gets a path from
 * rotatedCopyPath, and the copies are turned and written in parallel. Each copy records whether
 * its write succeeded.
 */
#include "selector/core/Spin.h"

#include "selector/core/Marking.h"

#include <QFile>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace selector {

cv::Mat rotatedCopy(const cv::Mat& image, const positivelist::Region& region, int angle)
{
    // Integer division truncates the half sides: a region at x 10 with w 5 turns about x 12.
    const cv::Point2f centre(static_cast<float>(region.x + region.w / 2), static_cast<float>(region.y + region.h / 2));
    const cv::Mat turn = cv::getRotationMatrix2D(centre, angle, 1.0);
    cv::Mat out;
    cv::warpAffine(image, out, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return out;
}

std::vector<RotatedCopy> writeRotatedCopies(const cv::Mat& image, const QString& path,
                                            const positivelist::Region& region)
{
    std::vector<RotatedCopy> copies;
    for (int angle : rotatedCopyAngles()) {
        const QString copyPath = rotatedCopyPath(path, angle);
        copies.push_back({angle, copyPath, false});
    }
    // The vector is fully built before the loop and each task touches only its own entries, so no
    // entry moves and none is shared.
    cv::parallel_for_(cv::Range(0, static_cast<int>(copies.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            RotatedCopy& copy = copies[static_cast<std::size_t>(i)];
            try {
                const cv::Mat turned = rotatedCopy(image, region, copy.angle);
                const std::string target = QFile::encodeName(QString(copy.path).replace(u'\\', u'/')).toStdString();
                copy.written = cv::imwrite(target, turned);
            } catch (const cv::Exception&) {
                copy.written = false;
            }
        }
    });
    return copies;
}

} // namespace selector

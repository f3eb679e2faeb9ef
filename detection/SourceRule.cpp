// Source rule: from the operator's text to an open capture, a still and a frame rate.
#include "detection/DetectionRules.h"

#include "platform/CNumbers.h"

#include <opencv2/imgcodecs.hpp>

#include <cmath>

namespace detection {

Source parseConnectionString(const QString& connectionString)
{
    Source source;
    QString path = connectionString;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    source.path = path.toStdString(); // UTF-8, whole: a path the system refuses simply does not open
    return source;
}

Source parseSource(const QString& sourceText)
{
    if (sourceText.size() == 1) {
        Source camera;
        camera.isCamera = true;
        camera.cameraIndex = platform::toIntLikeC(sourceText);
        return camera;
    }
    Source source = parseConnectionString(sourceText);
    // Compared on the last four characters; a shorter text is compared whole.
    source.isStill = sourceText.endsWith(QLatin1String(".png"), Qt::CaseSensitive);
    return source;
}

int recordingFrameRate(double capturedFps)
{
    constexpr int kFallback = 30;
    constexpr int kCeiling = 240;
    // OpenCV's writer refuses 0, negative and NaN rates, and casting NaN is undefined:
    // decide in the double domain before truncating.
    if (!std::isfinite(capturedFps))
        return kFallback;
    const double truncated = std::trunc(capturedFps);
    if (truncated <= 0.0)
        return kFallback;
    if (truncated > kCeiling)
        return kCeiling;
    return static_cast<int>(truncated);
}

int recordingFrameRate(cv::VideoCapture& capture)
{
    try {
        return recordingFrameRate(capture.get(cv::CAP_PROP_FPS));
    } catch (const cv::Exception&) {
        return recordingFrameRate(0.0);
    }
}

Outcome loadStill(const std::string& utf8Path, cv::Mat& image)
{
    image.release();
    try {
        // IMREAD_COLOR: every PNG (grey, alpha, 16-bit) becomes 8-bit BGR, which is what the
        // views and the detector take.
        image = cv::imread(utf8Path, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        image.release();
        return Outcome::failure(e.what());
    }
    if (image.empty() || image.type() != CV_8UC3) {
        image.release();
        return Outcome::failure("the still image cannot be read: " + utf8Path);
    }
    return Outcome::success();
}

} // namespace detection

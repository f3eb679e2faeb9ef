#include "stills/core/CaptureSource.h"

#include "detection/DetectionRules.h"

namespace stills {

std::unique_ptr<FrameSource> openCaptureSource(const QString& sourceText)
{
    cv::VideoCapture capture;
    // Whether it opened shows at the first read, which then ends the run.
    detection::openCapture(capture, detection::parseSource(sourceText),
                           detection::CaptureTimeouts{kCaptureTimeoutMs, kCaptureTimeoutMs});
    return std::make_unique<CaptureFrameSource>(std::move(capture));
}

} // namespace stills

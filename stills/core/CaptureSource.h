#pragma once
// The frame source of a real run: an OpenCV capture.
#include "stills/core/StillExtractor.h"

#include <QString>
#include <opencv2/videoio.hpp>

#include <memory>

namespace stills {

class CaptureFrameSource : public FrameSource {
public:
    explicit CaptureFrameSource(cv::VideoCapture capture) : m_capture(std::move(capture)) {}

    bool read(cv::Mat& frame) override { return m_capture.read(frame); }
    bool grab() override { return m_capture.grab(); }

private:
    cv::VideoCapture m_capture;
};

// Captures wait at most this long to open and for each frame, so a dead stream cannot hold
// Stop or the closing of the window longer.
inline constexpr int kCaptureTimeoutMs = 10000;

// The source text opened by the suite's source rule (a one-character text is a camera
// index, anything else a path or URL; a ".png" goes through the capture like a video). A
// source that does not open gives a source without frames.
std::unique_ptr<FrameSource> openCaptureSource(const QString& sourceText);

} // namespace stills

#pragma once
// The frame source of a real run: an OpenCV capture.
#include "stills/core/StillExtractor.h"

#include <opencv2/videoio.hpp>

namespace stills {

class CaptureFrameSource : public FrameSource {
public:
    explicit CaptureFrameSource(cv::VideoCapture capture) : m_capture(std::move(capture)) {}

    bool read(cv::Mat& frame) override { return m_capture.read(frame); }
    bool grab() override { return m_capture.grab(); }

private:
    cv::VideoCapture m_capture;
};

} // namespace stills

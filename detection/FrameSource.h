#pragma once
// Where the detecting programs' frames come from: an OpenCV capture opened from the
// operator's source text, with time-outs, so that a stream that never answers holds Stop,
// Start and closing no longer than that. Tests hand the programs fakes through the factory.
#include "detection/SourceRule.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace detection {

// How long a capture may wait for its source to open and for each frame, for the back ends
// that take time-outs (OpenCV's FFmpeg back end). Zero leaves the back end's own.
struct CaptureTimeouts {
    std::chrono::milliseconds open{0};
    std::chrono::milliseconds read{0};
};

// The time-outs every detecting program opens its captures with.
inline constexpr CaptureTimeouts kCaptureTimeouts{std::chrono::seconds(10), std::chrono::seconds(10)};

// Opens the capture with CAP_ANY on the camera index or on what the source was found to name
// (`file`, which must stay alive as long as the capture), with the time-outs wherever the back
// end supports them. Back ends that refuse unknown options refuse the time-outs too: a camera
// or a local path that does not open with them is opened once more without them. A URL
// ("://") is not, so a dead stream never waits without a time-out. A refused file is not
// opened at all. True when it opened.
bool openCapture(cv::VideoCapture& capture, const Source& source, const SourceFile& file,
                 const CaptureTimeouts& timeouts = kCaptureTimeouts);

// A source of frames. Used by one thread at a time.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Whether the source opened; one that did not gives no frames.
    virtual bool opened() const = 0;
    // Decodes the next frame into `frame`; false (or an empty frame) when none came: the end
    // of a file, nothing from a camera.
    virtual bool read(cv::Mat& frame) = 0;
    // Moves past the next frame without decoding it; false when none came.
    virtual bool grab() = 0;
    // CAP_PROP_FPS as the source reports it; 0 when it cannot say.
    virtual double framesPerSecond() = 0;
};

// Turns a parsed source into frames. Never throws; a source that does not open gives a
// FrameSource whose opened() is false (a null result is treated the same way).
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(const Source&)>;

// The programs' frame source: an OpenCV capture, opened through what the source names (the
// source's own `file` when it has been looked at, else looked at now). No OpenCV exception
// leaves it.
class CaptureFrameSource : public FrameSource {
public:
    explicit CaptureFrameSource(const Source& source, const CaptureTimeouts& timeouts = kCaptureTimeouts);
    bool opened() const override { return m_opened; }
    bool read(cv::Mat& frame) override;
    bool grab() override;
    double framesPerSecond() override;

private:
    std::shared_ptr<const SourceFile> m_file; // held open as long as the capture may read it
    cv::VideoCapture m_capture;
    bool m_opened = false;
};

// A capture with the suite's time-outs.
std::unique_ptr<FrameSource> openCaptureFrameSource(const Source& source);
// A factory of captures with other time-outs (tests of dead streams use short ones).
FrameSourceFactory captureFrameSources(const CaptureTimeouts& timeouts);

} // namespace detection

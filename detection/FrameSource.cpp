/*
 * Opens OpenCV captures for the detecting programs and wraps them as frame sources in which every
 * OpenCV exception becomes a failed result. openCapture builds a flat option list for the open and
 * read time-outs and tries once with it. For a non-URL source that had options, it tries once more
 * without them. CaptureFrameSource runs openCapture while it is being built and keeps the found
 * file alive beside the capture; the two factories hand out such sources with the suite's
 * time-outs or with given ones.
 */
#include "detection/FrameSource.h"

#include "detection/LibraryNoise.h"

#include <algorithm>
#include <vector>

namespace detection {
namespace {

bool openWith(cv::VideoCapture& capture, const Source& source, const SourceFile& file,
              const std::vector<int>& parameters)
{
    try {
        if (source.isCamera)
            return capture.open(source.cameraIndex, cv::CAP_ANY, parameters);
        // A URL goes to FFmpeg alone: it is the back end that keeps the time-outs, and the others,
        // asked in turn after it fails, would first look for cameras (gphoto2 takes seconds).
        const int backEnd = isUrl(source) ? cv::CAP_FFMPEG : cv::CAP_ANY;
        return capture.open(file.captureName(), backEnd, parameters);
    } catch (const cv::Exception&) {
        return false;
    }
}

int milliseconds(std::chrono::milliseconds duration)
{
    constexpr long long kLongest = 24LL * 3600 * 1000; // the property is an int
    // For example, 10 s gives 10000, and 30 days is held at 86,400,000 ms so that the int cast
    // cannot overflow.
    return int(std::min<long long>(duration.count(), kLongest));
}

} // namespace

bool openCapture(cv::VideoCapture& capture, const Source& source, const SourceFile& file,
                 const CaptureTimeouts& timeouts)
{
    silenceLibraryNoise();
    if (file.kind() == SourceFile::Kind::Refused)
        return false;
    // Entries alternate property id and value, as VideoCapture::open takes them; when both
    // time-outs are zero the list stays empty.
    std::vector<int> parameters;
    if (timeouts.open.count() > 0)
        parameters.insert(parameters.end(), {cv::CAP_PROP_OPEN_TIMEOUT_MSEC, milliseconds(timeouts.open)});
    if (timeouts.read.count() > 0)
        parameters.insert(parameters.end(), {cv::CAP_PROP_READ_TIMEOUT_MSEC, milliseconds(timeouts.read)});
    if (openWith(capture, source, file, parameters))
        return true;
    // With no options there is nothing to drop, so a second try would only repeat the first.
    if (parameters.empty() || isUrl(source))
        return false;
    return openWith(capture, source, file, {});
}

CaptureFrameSource::CaptureFrameSource(const Source& source, const CaptureTimeouts& timeouts)
    : m_file(source.file ? source.file : SourceFile::of(source)),
      m_opened(openCapture(m_capture, source, *m_file, timeouts))
{
}

bool CaptureFrameSource::read(cv::Mat& frame)
{
    try {
        // A read that reports success but leaves the frame empty counts as no frame.
        return m_capture.read(frame) && !frame.empty();
    } catch (const cv::Exception&) {
        return false;
    }
}

bool CaptureFrameSource::grab()
{
    try {
        return m_capture.grab();
    } catch (const cv::Exception&) {
        return false;
    }
}

double CaptureFrameSource::framesPerSecond()
{
    try {
        return m_capture.get(cv::CAP_PROP_FPS);
    } catch (const cv::Exception&) {
        return 0.0;
    }
}

std::unique_ptr<FrameSource> openCaptureFrameSource(const Source& source)
{
    return std::make_unique<CaptureFrameSource>(source);
}

FrameSourceFactory captureFrameSources(const CaptureTimeouts& timeouts)
{
    return [timeouts](const Source& source) { return std::make_unique<CaptureFrameSource>(source, timeouts); };
}

} // namespace detection

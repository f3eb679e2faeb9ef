#include "detection/FrameFeed.h"

namespace detection {

FrameFeed::FrameFeed(const Source& source, const FrameSourceFactory& open)
    : m_source(source), m_frames(open ? open(source) : nullptr), m_stillPending(source.isStill)
{
}

FrameFeed::Result FrameFeed::next(cv::Mat& frame, std::string& message)
{
    if (m_stillPending) {
        // Once: later frames come from the source, opened on the same path.
        m_stillPending = false;
        const Outcome still = loadStill(m_source.path, frame);
        if (!still) {
            message = still.message;
            return Result::StillUnreadable;
        }
        return Result::Frame;
    }
    if (m_frames && m_frames->read(frame) && !frame.empty())
        return Result::Frame;
    return Result::NoFrame;
}

} // namespace detection

#include "detection/FrameFeed.h"

namespace detection {

FrameFeed::FrameFeed(const Source& source, const FrameSourceFactory& open) : m_source(source)
{
    // Looked at once: the source and its still are opened through what was found. A pipe, a
    // socket or a folder is not opened at all, so nothing comes, not even the still.
    if (!m_source.file)
        m_source.file = SourceFile::of(m_source);
    if (m_source.file->kind() == SourceFile::Kind::Refused)
        return;
    m_frames = open ? open(m_source) : nullptr;
    m_stillPending = m_source.isStill;
}

FrameFeed::Result FrameFeed::next(cv::Mat& frame, std::string& message)
{
    if (m_stillPending) {
        // Once: later frames come from the source, opened on the same file.
        m_stillPending = false;
        const Outcome still = loadStill(m_source, frame);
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

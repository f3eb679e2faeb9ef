#pragma once
// The frames of one worker run, as every detecting worker takes them: a ".png" source gives
// its still first, read from the file, and then whatever the frame source gives; both are
// opened through the one look at what the source names.
#include "detection/FrameSource.h"
#include "detection/SourceRule.h"

#include <chrono>
#include <memory>
#include <string>

namespace detection {

class FrameFeed {
public:
    // How long a run waits after a read that gave nothing, instead of spinning on the source.
    static constexpr std::chrono::milliseconds kReadBackOff{10};

    enum class Result {
        Frame,           // `frame` holds the next frame
        NoFrame,         // nothing came (end of a file, a source that did not open, a dead camera)
        StillUnreadable, // the still could not be read; `message` says why
    };

    // Looks at what the source names (unless it has been looked at) and opens the frame source
    // for it (a null source counts as one that did not open). A source that names a pipe, a
    // socket or a folder is refused here: no frame source is opened and no still waits.
    FrameFeed(const Source& source, const FrameSourceFactory& open);

    // The source did not open and no still waits: nothing will come, though the source is
    // still asked at every next().
    bool nothingWillCome() const { return !m_stillPending && !(m_frames && m_frames->opened()); }

    Result next(cv::Mat& frame, std::string& message);

    // The source's own frame rate (0 when it has none or did not open), for recordings.
    double framesPerSecond() const { return m_frames && m_frames->opened() ? m_frames->framesPerSecond() : 0.0; }

private:
    Source m_source;
    std::unique_ptr<FrameSource> m_frames;
    bool m_stillPending = false;
};

} // namespace detection

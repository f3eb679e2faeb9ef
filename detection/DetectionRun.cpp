#include "detection/DetectionRun.h"

#include <exception>

namespace detection {

QString runEventText(RunEvent event, const QString& program)
{
    switch (event) {
    case RunEvent::SourceDoesNotOpen:
        return QStringLiteral("No can do! Source does not open.");
    case RunEvent::StillUnreadable:
        return QStringLiteral("No can do! Still image cannot be read.");
    case RunEvent::CascadeDoesNotLoad:
        return QStringLiteral("No can do! Cascade does not load.");
    case RunEvent::OpenCvError:
        return QStringLiteral("No can do! %1 stopped on an OpenCV error.").arg(program);
    case RunEvent::NoSignal:
    case RunEvent::SourceEnded:
    case RunEvent::Stopped:
        break;
    }
    return {};
}

bool isNotice(RunEvent event) { return !runEventText(event, {}).isEmpty(); }

DetectionRun::DetectionRun(FrameWork& work, RunPolicy policy, FrameSourceFactory openSource, RunWaits& waits)
    : m_work(work), m_policy(std::move(policy)), m_openSource(std::move(openSource)), m_waits(waits)
{
}

// The work is not touched here: it may be gone already (a program's run holds this one). The
// run's end is finish(), which run() calls.
DetectionRun::~DetectionRun() = default;

bool DetectionRun::end(RunEvent event, const std::string& message)
{
    if (m_ended)
        return false;
    m_ended = true;
    m_work.report(event, message);
    return false;
}

bool DetectionRun::stillRunning()
{
    if (m_ended)
        return false;
    if (m_waits.stopRequested())
        return end(RunEvent::Stopped);
    return true;
}

bool DetectionRun::start(const Source& source)
{
    m_started = true;
    if (m_policy.whenNoFrame == RunPolicy::WhenNoFrame::Reconnect) {
        // Opened at the first step, and again whenever it drops.
        m_live = std::make_unique<LiveFeed>(source, m_openSource, m_policy.reconnect, m_waits);
    } else {
        // A stream may take up to its open time-out; Stop meanwhile ends the run as the open returns.
        m_feed = std::make_unique<FrameFeed>(source, m_openSource);
    }
    if (!stillRunning())
        return false;
    if (!m_work.beginWork(*this)) {
        m_ended = true;
        return false;
    }
    // A still is read from its file even when the capture refuses it.
    if (m_feed && m_feed->nothingWillCome())
        m_work.report(RunEvent::SourceDoesNotOpen, {});
    return !m_ended;
}

bool DetectionRun::step()
{
    if (m_ended || !m_started || (!m_feed && !m_live))
        return false;
    if (m_policy.stopBeforeRead && !stillRunning())
        return false;

    if (m_live) {
        switch (m_live->next(m_frame)) {
        case LiveFeed::Next::Frame:
            break;
        case LiveFeed::Next::Waiting:
            m_work.idle(*this);
            return true;
        case LiveFeed::Next::NoSignal:
            // The work keeps following its settings (a recording switch) while nothing comes.
            m_work.idle(*this);
            m_work.report(RunEvent::NoSignal, {});
            return true;
        case LiveFeed::Next::EndOfFile:
            return end(RunEvent::SourceEnded);
        case LiveFeed::Next::Stopped:
            return end(RunEvent::Stopped);
        }
    } else {
        std::string message;
        switch (m_feed->next(m_frame, message)) {
        case FrameFeed::Result::Frame:
            break;
        case FrameFeed::Result::StillUnreadable:
            return end(RunEvent::StillUnreadable, message);
        case FrameFeed::Result::NoFrame:
            return noFrame();
        }
    }
    if (!m_work.workOn(m_frame, *this)) {
        m_ended = true;
        return false;
    }
    return !m_ended;
}

bool DetectionRun::noFrame()
{
    if (m_policy.whenNoFrame == RunPolicy::WhenNoFrame::End)
        return end(RunEvent::SourceEnded);
    // Back off instead of spinning; the views keep their last picture, and Stop cuts the wait short.
    if (!stillRunning())
        return false;
    if (!m_waits.sleepFor(kReadBackOff))
        return end(RunEvent::Stopped);
    return stillRunning();
}

void DetectionRun::finish()
{
    m_ended = true;
    if (!m_finished) {
        m_finished = true;
        m_work.finishWork();
    }
    m_feed.reset();
    m_live.reset();
}

void DetectionRun::run(const Source& source)
{
    try {
        if (start(source)) {
            while (step()) {
            }
        }
    } catch (const std::exception& e) {
        end(RunEvent::OpenCvError, e.what());
    }
    finish();
}

double DetectionRun::framesPerSecond() const
{
    if (m_live)
        return m_live->framesPerSecond();
    return m_feed ? m_feed->framesPerSecond() : 0.0;
}

long long DetectionRun::droppedBeforeFrame() const { return m_live ? m_live->droppedBeforeFrame() : 0; }

} // namespace detection

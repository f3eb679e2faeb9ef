#include "detection/LiveFeed.h"

#include "detection/LatestFrameReader.h"

#include <algorithm>

namespace detection {
namespace {

std::chrono::milliseconds remainingUntil(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

} // namespace

LiveFeed::LiveFeed(Source source, FrameSourceFactory open, ReconnectPolicy policy, RunWaits& waits)
    : m_source(std::move(source)), m_open(std::move(open)), m_policy(policy), m_waits(waits)
{
    m_policy.reconnect.reset();
}

LiveFeed::~LiveFeed() = default;

bool LiveFeed::open()
{
    // Asked at every opening: a path that was not there may since have become a file.
    m_live = isLiveSource(m_source);
    std::unique_ptr<FrameSource> source = m_open ? m_open(m_source) : nullptr;
    if (!source || !source->opened())
        return false;
    m_framesPerSecond = source->framesPerSecond();
    m_waitingSince = Clock::now();
    if (!m_live) {
        m_file = std::move(source);
        return true;
    }
    LatestFrameReader::Options options;
    options.readRetry = m_policy.readRetry;
    options.stallLimit = m_policy.stallLimit;
    options.onChange = [&waits = m_waits] { waits.wake(); };
    m_reader = std::make_unique<LatestFrameReader>(std::move(source), std::move(options));
    return true;
}

void LiveFeed::scheduleReopen()
{
    m_pause = m_policy.reconnect.next();
    m_pauseStarted = false;
}

LiveFeed::Next LiveFeed::next(cv::Mat& frame)
{
    m_droppedBeforeFrame = 0;
    if (m_ended)
        return Next::EndOfFile;

    if (!m_reader && !m_file) {
        if (m_pause) {
            // The whole pause the first time; after a wake, what is left of it.
            const std::chrono::milliseconds wait = m_pauseStarted ? remainingUntil(m_pauseEnd) : *m_pause;
            if (!m_pauseStarted) {
                m_pauseEnd = Clock::now() + *m_pause;
                m_pauseStarted = true;
            }
            switch (m_waits.pause(wait)) {
            case platform::SleepEnd::Stopped:
                return Next::Stopped;
            case platform::SleepEnd::Woken:
                if (remainingUntil(m_pauseEnd).count() > 0)
                    return Next::Waiting;
                break;
            case platform::SleepEnd::Elapsed:
                break;
            }
            m_pause.reset();
        }
        if (!open()) {
            scheduleReopen();
            return Next::NoSignal;
        }
    }

    if (m_file) {
        // A file plays every frame; a read that gives nothing is its end.
        if (m_file->read(frame) && !frame.empty())
            return Next::Frame;
        m_file.reset();
        m_ended = true;
        return Next::EndOfFile;
    }

    // One look, then at most one wait and a second look.
    for (bool waited = false;; waited = true) {
        switch (m_reader->take(frame, &m_droppedBeforeFrame)) {
        case LatestFrameReader::Take::Frame:
            m_policy.reconnect.reset();
            m_waitingSince = Clock::now();
            return Next::Frame;
        case LatestFrameReader::Take::Ended:
            // The stream stopped delivering: release it and open it again after the pause.
            m_reader.reset();
            scheduleReopen();
            return Next::NoSignal;
        case LatestFrameReader::Take::NotYet:
            break;
        }
        if (waited) // woken by new settings (or the stall limit came): the caller asks again
            return Next::Waiting;
        const auto quiet = Clock::now() - m_waitingSince;
        if (quiet >= m_policy.stallLimit) {
            // Nothing for the read time-out: say so, and keep reading in case it comes back.
            m_waitingSince = Clock::now();
            return Next::NoSignal;
        }
        if (m_waits.waitForFrame(std::chrono::ceil<std::chrono::milliseconds>(m_policy.stallLimit - quiet))
            == platform::SleepEnd::Stopped)
            return Next::Stopped;
    }
}

} // namespace detection

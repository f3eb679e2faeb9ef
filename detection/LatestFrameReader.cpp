/*
 * Decides whether a source is live and runs the reader that keeps only the newest frame of one.
 * The constructor moves the source into a Thread holder and starts a worker that reads frames into
 * the shared State under its mutex, counting a drop whenever an untaken frame is replaced. take()
 * moves that frame out on the caller's side and reports the drops since the previous take. The
 * worker leaves its loop on a stop request, on a failed read past the longest retry pause or the
 * stall limit, or on an exception, and then marks State ended.
 */
#include "detection/LatestFrameReader.h"

#include "platform/Worker.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace detection {

bool isLiveSource(const Source& source)
{
    if (source.isCamera)
        return true;
    // stat() only: a pipe or a device is never opened to find out what it is. The path's
    // bytes are the system's own (UTF-8).
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(source.path), error);
    // A status error, such as a path that does not exist yet, counts as live.
    return error || !std::filesystem::is_regular_file(status);
}

// Shared by the worker and the taker; every field is read and written under `lock`.
struct LatestFrameReader::State {
    mutable std::mutex lock;
    cv::Mat newest;
    bool fresh = false; // `newest` has not been taken
    bool ended = false;
    long long read = 0;
    long long dropped = 0;
    // The value of `dropped` at the previous take, so their difference is the drops since then.
    long long droppedAtLastTake = 0;
};

struct LatestFrameReader::Thread {
    std::unique_ptr<FrameSource> source;
    platform::Worker worker; // after the source: it is joined before the source goes
};

LatestFrameReader::LatestFrameReader(std::unique_ptr<FrameSource> source, Options options)
    : m_state(std::make_shared<State>()), m_thread(std::make_unique<Thread>())
{
    m_thread->source = std::move(source);
    FrameSource* frames = m_thread->source.get();
    // The worker holds its own copy of the pointer, so State lives as long as either side needs
    // it.
    const std::shared_ptr<State> state = m_state;
    const auto work = [frames, state, options](const platform::StopToken& stop) {
        using Clock = std::chrono::steady_clock;
        const auto notify = [&options] {
            if (options.onChange)
                options.onChange();
        };
        BackOff retry = options.readRetry;
        retry.reset();
        Clock::time_point lastFrame = Clock::now();
        try {
            // A null source skips the loop and goes straight to ended.
            while (frames && !stop.stopRequested()) {
                cv::Mat frame; // a buffer of its own each time: the one handed over is the taker's
                if (frames->read(frame) && !frame.empty()) {
                    retry.reset();
                    lastFrame = Clock::now();
                    {
                        std::lock_guard lock(state->lock);
                        // Frames A, B and C read with no take in between leave C as newest and add
                        // 2 to dropped.
                        if (state->fresh)
                            ++state->dropped;
                        state->newest = std::move(frame);
                        state->fresh = true;
                        ++state->read;
                    }
                    notify();
                    continue;
                }
                // Checked only after a failed read; lastFrame starts at the worker's start, so a
                // source that never delivers also ends at stallLimit.
                if (retry.reachedLongest() || Clock::now() - lastFrame >= options.stallLimit)
                    break;
                // False means Stop came during the pause.
                if (!stop.sleepFor(retry.next()))
                    break;
            }
        } catch (const std::exception&) {
            // A source that throws has stopped delivering, like one whose reads fail.
        }
        {
            std::lock_guard lock(state->lock);
            state->ended = true;
        }
        // Called outside the lock, so onChange never runs while the state is held.
        notify();
    };
    // Without a worker nothing would ever set ended, and take() would return NotYet forever.
    if (!m_thread->worker.start(work)) {
        std::lock_guard lock(m_state->lock);
        m_state->ended = true;
    }
}

LatestFrameReader::~LatestFrameReader()
{
    m_thread->worker.close();
}

LatestFrameReader::Take LatestFrameReader::take(cv::Mat& frame, long long* droppedBefore)
{
    std::lock_guard lock(m_state->lock);
    if (m_state->fresh) {
        frame = std::move(m_state->newest);
        m_state->newest.release();
        m_state->fresh = false;
        if (droppedBefore)
            *droppedBefore = m_state->dropped - m_state->droppedAtLastTake;
        m_state->droppedAtLastTake = m_state->dropped;
        return Take::Frame;
    }
    // A fresh frame is handed over before Ended is reported, so the last frame read is not lost.
    return m_state->ended ? Take::Ended : Take::NotYet;
}

long long LatestFrameReader::framesRead() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->read;
}

long long LatestFrameReader::framesDropped() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->dropped;
}

} // namespace detection

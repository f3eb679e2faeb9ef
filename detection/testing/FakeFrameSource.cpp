/*
 * Fake sources compute each frame from the index of the access and count reads and grabs. The
 * factories give every opening a fresh source, and the counting ones share one counter across all
 * of them. HeldOpenings blocks each opening inside the factory call, on a shared lock and
 * condition, until letGo() or a scaled time-out.
 */
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/Samples.h"
#include "platform/testing/Wait.h"

#include <condition_variable>
#include <mutex>

namespace detection::testing {

FakeFrameSource::FakeFrameSource(FrameAt frameAt, double framesPerSecond, bool opened)
    : m_frameAt(std::move(frameAt)), m_framesPerSecond(framesPerSecond), m_opened(opened)
{
}

FakeFrameSource::FrameAt FakeFrameSource::inOrder(std::vector<cv::Mat> frames)
{
    return [frames = std::move(frames)](long long k) {
        // Each frame is a clone, so a caller drawing on it leaves the list unchanged; an index
        // outside the list gives an empty image.
        return k >= 0 && k < (long long)frames.size() ? frames[std::size_t(k)].clone() : cv::Mat();
    };
}

bool FakeFrameSource::read(cv::Mat& frame)
{
    // The index is the count before this access, so the first read gets frame 0 and every grab in
    // between skips one frame.
    frame = m_opened ? m_frameAt(accesses()) : cv::Mat();
    ++reads;
    if (afterAccess)
        afterAccess(accesses());
    return !frame.empty();
}

bool FakeFrameSource::grab()
{
    const bool got = m_opened && !m_frameAt(accesses()).empty();
    ++grabs;
    if (afterAccess)
        afterAccess(accesses());
    return got;
}

FrameSourceFactory sourcesOf(FakeFrameSource::FrameAt frameAt, double framesPerSecond, bool opened)
{
    // frameAt is copied into each source, so each opening starts again from access 0.
    return [frameAt = std::move(frameAt), framesPerSecond, opened](const Source&) -> std::unique_ptr<FrameSource> {
        return std::make_unique<FakeFrameSource>(frameAt, framesPerSecond, opened);
    };
}

FrameSourceFactory sourcesMadeBy(std::function<std::unique_ptr<FakeFrameSource>()> make)
{
    return [make = std::move(make)](const Source&) -> std::unique_ptr<FrameSource> { return make(); };
}

namespace {
// Sources of these frames, each access counted in `counter`.
FrameSourceFactory countingSources(std::shared_ptr<std::atomic<long long>> counter, FakeFrameSource::FrameAt frameAt,
                                   bool opened)
{
    return [counter, frameAt, opened](const Source&) -> std::unique_ptr<FrameSource> {
        auto fake = std::make_unique<FakeFrameSource>(frameAt, 25.0, opened);
        fake->afterAccess = [counter](long long) { ++*counter; };
        return fake;
    };
}
} // namespace

FrameSourceFactory EndlessFaces::factory() const
{
    // Offsets run from -10 to 9 and repeat: access 25 gives 25 % 20 - 10 = -5.
    return countingSources(reads, [](long long k) { return samples::drawnFace(int(k % 20) - 10, 0); }, true);
}

FrameSourceFactory UnopenedSources::factory() const
{
    return countingSources(reads, [](long long) { return cv::Mat(); }, false);
}

struct HeldOpenings::State {
    mutable std::mutex lock;
    std::condition_variable changed;
    int held = 0;
    bool letGo = false;
    bool heldTooLong = false;
};

HeldOpenings::HeldOpenings() : m_state(std::make_shared<State>()) {}

HeldOpenings::~HeldOpenings() { letGo(); }

FrameSourceFactory HeldOpenings::factory() const
{
    return [state = m_state](const Source&) -> std::unique_ptr<FrameSource> {
        std::unique_lock lock(state->lock);
        // Counted and announced before the wait, so waitUntilHeld() returns while this opening is
        // still inside.
        ++state->held;
        state->changed.notify_all();
        // The predicate form returns false only when the time ran out with letGo still unset.
        if (!state->changed.wait_for(lock, platform::testing::scaled(platform::testing::kDefaultWait),
                                     [&] { return state->letGo; }))
            state->heldTooLong = true;
        --state->held;
        state->changed.notify_all();
        return std::make_unique<FakeFrameSource>([](long long) { return cv::Mat(); }, 25.0, false);
    };
}

int HeldOpenings::held() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->held;
}

bool HeldOpenings::waitUntilHeld(int count) const
{
    std::unique_lock lock(m_state->lock);
    return m_state->changed.wait_for(lock, platform::testing::scaled(platform::testing::kDefaultWait),
                                     [&] { return m_state->held >= count; });
}

void HeldOpenings::letGo()
{
    {
        std::lock_guard lock(m_state->lock);
        // Set under the lock, so a waiter cannot test the flag between the store and the notify
        // and then sleep through it.
        m_state->letGo = true;
    }
    m_state->changed.notify_all();
}

bool HeldOpenings::heldTooLong() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->heldTooLong;
}

} // namespace detection::testing

#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/Samples.h"

namespace detection::testing {

FakeFrameSource::FakeFrameSource(FrameAt frameAt, double framesPerSecond, bool opened)
    : m_frameAt(std::move(frameAt)), m_framesPerSecond(framesPerSecond), m_opened(opened)
{
}

FakeFrameSource::FrameAt FakeFrameSource::inOrder(std::vector<cv::Mat> frames)
{
    return [frames = std::move(frames)](long long k) {
        return k >= 0 && k < (long long)frames.size() ? frames[std::size_t(k)].clone() : cv::Mat();
    };
}

bool FakeFrameSource::read(cv::Mat& frame)
{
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
    return countingSources(reads, [](long long k) { return samples::drawnFace(int(k % 20) - 10, 0); }, true);
}

FrameSourceFactory UnopenedSources::factory() const
{
    return countingSources(reads, [](long long) { return cv::Mat(); }, false);
}

} // namespace detection::testing

/*
 * Frames carry their index as a row of vertical bars, which stampedFrame draws and stampOf reads
 * back. PacedStream's sources give stamped frames on a clock fixed when the stream is constructed.
 * FlakyCamera's sources give each opening its own fate while numbering frames across all openings.
 */
#include "detection/testing/LiveStreams.h"

#include "detection/testing/FakeFrameSource.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <thread>

namespace detection::testing {
namespace {

constexpr int kBits = 16;
constexpr int kBars = kBits + 2; // a white marker, the bits from the highest, a black marker

// Integer division spreads the remainder, so the bars tile the whole width: at width 40, bar 1
// spans columns 2 to 3 and bar 17 ends at 40.
int barLeft(int bar, int width) { return bar * width / kBars; }

class PacedSource : public FrameSource {
public:
    PacedSource(const PacedStream& stream) : m_stream(stream)
    {
        // A stream joined late starts with the frame it sends next.
        const auto since = PacedStream::Clock::now() - stream.start;
        // Rounds the time since the start up to whole periods: at 40 ms a period, 100 ms gives 3
        // and exactly 80 ms gives 2.
        m_next = std::max<long long>(0, (since + stream.period - std::chrono::nanoseconds(1)) / stream.period);
    }
    bool opened() const override { return true; }
    bool read(cv::Mat& frame) override
    {
        const long long k = m_next++;
        // The stream's own pace: the frame is there once it has been sent.
        std::this_thread::sleep_until(m_stream.sentAt(k));
        frame = stampedFrame(k, m_stream.size);
        ++*m_stream.reads;
        *m_stream.newestRead = k;
        return true;
    }
    bool grab() override
    {
        cv::Mat skipped;
        // A grab reads too, so it waits for its frame and counts in reads.
        return read(skipped);
    }
    double framesPerSecond() override { return 1000.0 / double(m_stream.period.count()); }

private:
    PacedStream m_stream;
    long long m_next = 0;
};

} // namespace

cv::Mat stampedFrame(long long k, cv::Size size)
{
    cv::Mat frame(size, CV_8UC3, cv::Scalar::all(0));
    for (int bar = 0; bar < kBars; ++bar) {
        bool white = bar == 0;
        if (bar >= 1 && bar <= kBits)
            white = ((k >> (kBits - bar)) & 1) != 0;
        if (!white)
            continue;
        const int left = barLeft(bar, size.width);
        cv::rectangle(frame, cv::Rect(left, 0, barLeft(bar + 1, size.width) - left, size.height),
                      cv::Scalar::all(255), cv::FILLED);
    }
    return frame;
}

long long stampOf(const cv::Mat& image)
{
    // At least two columns a bar, so each bar's middle column lies inside it; only 8-bit images
    // are read.
    if (image.empty() || image.cols < kBars * 2 || image.depth() != CV_8U)
        return -1;
    cv::Mat grey;
    if (image.channels() == 1)
        grey = image;
    else
        cv::cvtColor(image, grey, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    long long k = 0;
    for (int bar = 0; bar < kBars; ++bar) {
        const int x = (barLeft(bar, grey.cols) + barLeft(bar + 1, grey.cols)) / 2;
        // Three rows, the majority decides: a mark drawn over one row does not change a bit.
        int whites = 0;
        for (const int y : {grey.rows / 4, grey.rows / 2, grey.rows * 3 / 4}) {
            const int value = grey.at<unsigned char>(y, x);
            whites += value > 127 ? 1 : 0;
        }
        const bool white = whites >= 2;
        // A black first bar or a white last one means the image carries no stamp.
        if ((bar == 0 && !white) || (bar == kBars - 1 && white))
            return -1;
        if (bar >= 1 && bar <= kBits)
            k = (k << 1) | (white ? 1 : 0);
    }
    return k;
}

PacedStream::PacedStream(std::chrono::milliseconds period_, cv::Size size_)
    : period(period_), size(size_), start(Clock::now())
{
}

FrameSourceFactory PacedStream::factory() const
{
    const PacedStream stream = *this;
    return [stream](const Source&) -> std::unique_ptr<FrameSource> { return std::make_unique<PacedSource>(stream); };
}

FrameSourceFactory FlakyCamera::factory() const
{
    const FlakyCamera camera = *this;
    return [camera](const Source&) -> std::unique_ptr<FrameSource> {
        // Openings are counted across every copy of the factory: the n-th takes the n-th entry,
        // later ones take the last, and with no entries an opening gets the default Opening.
        const int n = (*camera.made)++;
        Opening opening;
        if (!camera.openings.empty())
            opening = camera.openings[std::min<std::size_t>(std::size_t(n), camera.openings.size() - 1)];
        const auto delivered = camera.delivered;
        const auto reads = camera.reads;
        const long long frames = opening.frames;
        const std::chrono::milliseconds period = camera.period;
        auto source = std::make_unique<FakeFrameSource>(
            [delivered, reads, frames, period](long long access) {
                ++*reads;
                // A negative count never ends. Otherwise frames counts this source's accesses from
                // 0, so a count of 3 gives accesses 0, 1 and 2 a frame each.
                if (frames >= 0 && access >= frames)
                    return cv::Mat();
                std::this_thread::sleep_for(period); // the camera's own pace
                return stampedFrame((*delivered)++);
            },
            1000.0 / double(std::max<long long>(1, period.count())), opening.opens);
        return source;
    };
}

} // namespace detection::testing

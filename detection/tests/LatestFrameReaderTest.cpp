// Live sources: the back-off, which sources count as live, the stamped test frames, and the
// reader that keeps only the newest frame of a live source.
#include "detection/BackOff.h"
#include "detection/LatestFrameReader.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/LiveStreams.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace detection;
using namespace std::chrono_literals;
using detection::testing::FakeFrameSource;
using detection::testing::stampedFrame;
using detection::testing::stampOf;
using platform::testing::scaled;
using platform::testing::waitUntil;

namespace {

// ---- BackOff

struct BackOffCase {
    const char* name;
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
    std::vector<long long> pauses; // what next() gives, in milliseconds
    std::size_t longestFrom;       // the index of the first pause that is the longest
};

class BackOffSchedule : public ::testing::TestWithParam<BackOffCase> {};

TEST_P(BackOffSchedule, DoublesUpToTheLongestAndStartsOverAfterAReset)
{
    const BackOffCase& c = GetParam();
    BackOff backOff(c.first, c.longest);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < c.pauses.size(); ++i) {
            EXPECT_EQ(backOff.next().count(), c.pauses[i]) << "round " << round << ", pause " << i;
            EXPECT_EQ(backOff.reachedLongest(), i >= c.longestFrom) << "round " << round << ", pause " << i;
        }
        backOff.reset();
        EXPECT_FALSE(backOff.reachedLongest());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackOffSchedule,
    ::testing::Values(BackOffCase{"ReadRetries", 10ms, 1000ms, {10, 20, 40, 80, 160, 320, 640, 1000, 1000}, 7},
                      BackOffCase{"Reconnects", 1000ms, 30000ms, {1000, 2000, 4000, 8000, 16000, 30000, 30000}, 5},
                      BackOffCase{"OnePauseOnly", 5ms, 5ms, {5, 5}, 0},
                      BackOffCase{"ALongestBelowTheFirstIsTheFirst", 50ms, 20ms, {50, 50}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Which sources are live

TEST(LiveSource, OnlyARegularFileIsPlayedInOrder)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("clip.avi");
    {
        QFile clip(file);
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
        clip.write("not really a video");
    }
    const struct {
        QString connection;
        bool live;
    } cases[] = {
        {file, false},
        {folder.filePath("not there yet.avi"), true}, // a camera or share that is not up yet
        {folder.path(), true},
        {QStringLiteral("/dev/null"), true}, // a device
        {QStringLiteral("rtsp://127.0.0.1:1/stream"), true},
        {QStringLiteral("http://user:pw@127.0.0.1:1/video.mjpg"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLiveSource(parseConnectionString(c.connection)), c.live) << qPrintable(c.connection);
    EXPECT_TRUE(isLiveSource(parseSource(QStringLiteral("0")))); // a camera index
}

// ---- Stamped frames

TEST(StampedFrames, CarryTheirNumberThroughScalingAndChannels)
{
    for (const long long k : {0LL, 1LL, 2LL, 255LL, 4097LL, 65535LL}) {
        const cv::Mat frame = stampedFrame(k, cv::Size(1280, 720));
        EXPECT_EQ(stampOf(frame), k);
        cv::Mat view;
        cv::resize(frame, view, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(view, view, cv::COLOR_BGR2BGRA);
        EXPECT_EQ(stampOf(view), k);
    }
    EXPECT_EQ(stampOf(cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(255))), -1); // no black marker
    EXPECT_EQ(stampOf(cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(0))), -1);   // no white marker
    EXPECT_EQ(stampOf(cv::Mat()), -1);
}

// ---- The reader

// A reader whose changes are counted, read with the given retry pauses and stall limit.
struct ReaderProbe {
    std::shared_ptr<std::atomic<int>> changes = std::make_shared<std::atomic<int>>(0);
    LatestFrameReader::Options options(BackOff retry = BackOff(1ms, 8ms), std::chrono::milliseconds stall = 60s) const
    {
        LatestFrameReader::Options o;
        o.readRetry = retry;
        o.stallLimit = stall;
        o.onChange = [counter = changes] { ++*counter; };
        return o;
    }
};

TEST(LatestFrameReader, ASlowTakerGetsTheNewestFrameAndTheSkippedOnesCountAsDropped)
{
    const detection::testing::PacedStream stream(2ms);
    ReaderProbe probe;
    LatestFrameReader reader(stream.factory()(Source{}), probe.options());

    long long previous = -1;
    long long skipped = 0;
    cv::Mat frame;
    for (int take = 0; take < 8; ++take) {
        // The taker is busy while the stream sends five more frames.
        const long long target = stream.reads->load() + 5;
        ASSERT_TRUE(waitUntil([&] { return stream.reads->load() >= target; }, "five more frames are read"));
        long long dropped = -1;
        ASSERT_TRUE(waitUntil([&] { return reader.take(frame, &dropped) == LatestFrameReader::Take::Frame; }, "a frame"));
        const long long stamp = stampOf(frame);
        ASSERT_GE(stamp, 0);
        // Not the next frame in line: the newest read, at most one behind the read counter;
        // every frame in between was read and dropped.
        if (previous >= 0) {
            EXPECT_GE(stamp, previous + 4) << "take " << take;
            EXPECT_EQ(dropped, stamp - previous - 1) << "take " << take;
            skipped += stamp - previous - 1;
        }
        previous = stamp;
    }
    EXPECT_GE(reader.framesDropped(), skipped);
    EXPECT_LE(reader.framesDropped(), reader.framesRead());
    EXPECT_GE(probe.changes->load(), 8);
}

TEST(LatestFrameReader, ReadsThatKeepFailingEndItAfterTheLongestPause)
{
    ReaderProbe probe;
    auto source = std::make_unique<FakeFrameSource>([](long long) { return cv::Mat(); });
    FakeFrameSource* fake = source.get();
    LatestFrameReader reader(std::move(source), probe.options(BackOff(1ms, 8ms)));
    cv::Mat frame;
    ASSERT_TRUE(waitUntil([&] { return reader.take(frame) == LatestFrameReader::Take::Ended; }, "the reader ends"));
    // A read, then one after each pause of 1, 2, 4 and 8 ms.
    EXPECT_EQ(fake->reads.load(), 5);
    EXPECT_EQ(probe.changes->load(), 1);
    EXPECT_EQ(reader.framesRead(), 0);
    EXPECT_TRUE(frame.empty());
}

TEST(LatestFrameReader, TheLastFramesNewestFirstThenTheEnd)
{
    ReaderProbe probe;
    auto source = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({stampedFrame(0), stampedFrame(1), stampedFrame(2)}));
    LatestFrameReader reader(std::move(source), probe.options(BackOff(1ms, 1ms)));
    // Three frames and the end, all before anything is taken.
    ASSERT_TRUE(waitUntil([&] { return probe.changes->load() == 4; }, "three frames and the end"));
    cv::Mat frame;
    long long dropped = -1;
    ASSERT_EQ(reader.take(frame, &dropped), LatestFrameReader::Take::Frame);
    EXPECT_EQ(stampOf(frame), 2);
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(reader.take(frame), LatestFrameReader::Take::Ended);
    EXPECT_EQ(reader.framesRead(), 3);
    EXPECT_EQ(reader.framesDropped(), 2);
}

TEST(LatestFrameReader, AFailedReadAfterTheStallLimitEndsItAtOnce)
{
    // As a read that waited out its time-out: no frame for the stall limit, no retry.
    ReaderProbe probe;
    auto source = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({stampedFrame(7)}));
    FakeFrameSource* fake = source.get();
    LatestFrameReader reader(std::move(source), probe.options(BackOff(60s, 60s), 0ms));
    ASSERT_TRUE(waitUntil([&] { return probe.changes->load() == 2; }, "a frame and the end"));
    EXPECT_EQ(fake->reads.load(), 2);
    cv::Mat frame;
    EXPECT_EQ(reader.take(frame), LatestFrameReader::Take::Frame);
    EXPECT_EQ(reader.take(frame), LatestFrameReader::Take::Ended);
}

TEST(LatestFrameReader, GoingAwayCutsARetryPauseShort)
{
    auto source = std::make_unique<FakeFrameSource>([](long long) { return cv::Mat(); });
    FakeFrameSource* fake = source.get();
    auto reader = std::make_unique<LatestFrameReader>(std::move(source), ReaderProbe().options(BackOff(60s, 60s)));
    ASSERT_TRUE(waitUntil([&] { return fake->reads.load() == 1; }, "the first read failed"));
    QElapsedTimer closing;
    closing.start();
    reader.reset(); // the reader is in its minute's pause
    EXPECT_LT(closing.elapsed(), scaled(1000ms).count());
}

TEST(LatestFrameReader, ANullSourceHasEndedAtOnce)
{
    LatestFrameReader reader(nullptr, ReaderProbe().options());
    cv::Mat frame;
    ASSERT_TRUE(waitUntil([&] { return reader.take(frame) == LatestFrameReader::Take::Ended; }, "the reader ends"));
}

} // namespace

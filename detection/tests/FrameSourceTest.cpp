// The capture frame source on generated files and on a stream that never answers.
#include "detection/FrameSource.h"
#include "detection/testing/DeadStream.h"
#include "detection/testing/Samples.h"

#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <chrono>

using namespace detection;

// A 6-frame clip at 20 fps is checked for size, type and frame rate. One read, one grab that skips
// a frame, then reads until the end: 6 - 2 = 4 more frames. Grabbing past the end fails.
TEST(CaptureFrameSource, ReadsAndGrabsAGeneratedVideo)
{
    QTemporaryDir folder;
    const QString video = folder.filePath("clip.avi");
    constexpr int kFrames = 6;
    ASSERT_TRUE(samples::writeFaceVideo(video.toStdString(), kFrames, {320, 240}, 20.0));

    CaptureFrameSource source(parseSource(video));
    ASSERT_TRUE(source.opened());
    EXPECT_DOUBLE_EQ(source.framesPerSecond(), 20.0);
    cv::Mat frame;
    ASSERT_TRUE(source.read(frame));
    EXPECT_EQ(frame.size(), cv::Size(320, 240));
    EXPECT_EQ(frame.type(), CV_8UC3);
    ASSERT_TRUE(source.grab());
    int rest = 0;
    while (source.read(frame))
        ++rest;
    EXPECT_EQ(rest, kFrames - 2);
    EXPECT_FALSE(source.grab());
}

// Files and ".png" names open with the time-outs as without them.
TEST(CaptureFrameSource, TimeoutsStillOpenFilesAndStills)
{
    // Files and stills must still open and give a frame when the capture time-outs are in effect.
    QTemporaryDir folder;
    const std::string clip = folder.filePath("clip.avi").toStdString();
    const std::string still = folder.filePath("one.png").toStdString();
    ASSERT_TRUE(samples::writeFaceVideo(clip, 3, {320, 240}, 25.0));
    ASSERT_TRUE(cv::imwrite(still, samples::drawnFace()));
    for (const std::string& name : {clip, still}) {
        CaptureFrameSource source(parseSource(QString::fromStdString(name)));
        ASSERT_TRUE(source.opened()) << name;
        cv::Mat frame;
        EXPECT_TRUE(source.read(frame)) << name;
    }
}

// A missing file and an empty name both give an unopened source. It yields no frames, no grab, and
// a frame rate of 0, which recordingFrameRate turns into 30.
TEST(CaptureFrameSource, ASourceThatDoesNotOpenGivesNothing)
{
    QTemporaryDir folder;
    for (const QString& text : {folder.filePath("missing.avi"), QString()}) {
        CaptureFrameSource source(parseSource(text));
        EXPECT_FALSE(source.opened());
        cv::Mat frame;
        EXPECT_FALSE(source.read(frame));
        EXPECT_FALSE(source.grab());
        EXPECT_EQ(source.framesPerSecond(), 0.0);
        EXPECT_EQ(recordingFrameRate(source.framesPerSecond()), 30);
    }
}

// A stream that accepts the connection and never answers gives up after the open time-out.
TEST(CaptureFrameSource, ADeadStreamEndsItsOpenWithinTheTimeout)
{
    // The back ends are warmed up before the clock starts, so that cost is not counted in the
    // measured open.
    detection::testing::DeadStream stream;
    ASSERT_TRUE(stream.listening());
    detection::testing::DeadStream::warmUpCaptureBackEnds();
    const CaptureTimeouts timeouts{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
    const FrameSourceFactory open = captureFrameSources(timeouts);
    const auto start = std::chrono::steady_clock::now();
    // Even a failed open returns a source object, which reports that it is not opened.
    // waitForClient(0) confirms that a connection was made, and the whole open must stay under
    // openLimit for the two 300 ms time-outs.
    const std::unique_ptr<FrameSource> source = open(parseConnectionString(stream.url()));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->opened());
    EXPECT_TRUE(stream.waitForClient(std::chrono::milliseconds(0))); // it did knock
    EXPECT_LT(took, detection::testing::DeadStream::openLimit(timeouts));
}

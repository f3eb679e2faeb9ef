// The frames of a worker run: the still first, then the source.
#include "detection/FrameFeed.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/Samples.h"

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

using namespace detection;
using detection::testing::FakeFrameSource;

namespace {

// The factory ignores the Source it is given and builds a new fake from a copy of `frames` on
// every call. When `made` is given, it receives that fake's address. The feed owns the fake, so
// the pointer is valid only while the feed lives.
FrameSourceFactory fakeWith(std::vector<cv::Mat> frames, bool opened, FakeFrameSource** made = nullptr)
{
    return [frames, opened, made](const Source&) -> std::unique_ptr<FrameSource> {
        auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder(frames), 25.0, opened);
        if (made)
            *made = fake.get();
        return fake;
    };
}

} // namespace

// A still is read before the source is touched (zero reads), and it comes out as 3-channel 8-bit
// with each channel 77. Next comes the source's frame, then NoFrame. By then there have been two
// reads: one gave the frame and one found nothing.
TEST(FrameFeed, AStillComesFirstThenTheSource)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("still.png");
    ASSERT_TRUE(cv::imwrite(path.toStdString(), cv::Mat(24, 32, CV_8UC1, cv::Scalar(77))));
    const cv::Mat later(10, 10, CV_8UC3, cv::Scalar(1, 2, 3));
    FakeFrameSource* source = nullptr;
    FrameFeed feed(parseSource(path), fakeWith({later}, true, &source));
    EXPECT_FALSE(feed.nothingWillCome());

    cv::Mat frame;
    std::string message;
    ASSERT_EQ(feed.next(frame, message), FrameFeed::Result::Frame);
    EXPECT_EQ(frame.type(), CV_8UC3); // the still as 8-bit colour
    EXPECT_EQ(frame.at<cv::Vec3b>(5, 5), cv::Vec3b(77, 77, 77));
    EXPECT_EQ(source->reads.load(), 0);
    ASSERT_EQ(feed.next(frame, message), FrameFeed::Result::Frame);
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(feed.next(frame, message), FrameFeed::Result::NoFrame);
    EXPECT_EQ(source->reads.load(), 2);
}

// A missing still gives StillUnreadable with a reason. The next call falls through to the empty
// source and gives NoFrame.
TEST(FrameFeed, AnUnreadableStillSaysWhy)
{
    QTemporaryDir folder;
    FrameFeed feed(parseSource(QDir(folder.path()).filePath("missing.png")), fakeWith({}, true));
    cv::Mat frame;
    std::string message;
    EXPECT_EQ(feed.next(frame, message), FrameFeed::Result::StillUnreadable);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(feed.next(frame, message), FrameFeed::Result::NoFrame);
}

// nothingWillCome is true for a source that did not open, yet each next still reads it, so two
// calls make two reads. A factory returning null counts the same. A still path makes
// nothingWillCome false even without an opened source.
TEST(FrameFeed, ASourceThatDidNotOpenIsStillAsked)
{
    FakeFrameSource* source = nullptr;
    FrameFeed feed(parseSource(QStringLiteral("clip.avi")), fakeWith({}, false, &source));
    EXPECT_TRUE(feed.nothingWillCome());
    cv::Mat frame;
    std::string message;
    EXPECT_EQ(feed.next(frame, message), FrameFeed::Result::NoFrame);
    EXPECT_EQ(feed.next(frame, message), FrameFeed::Result::NoFrame);
    EXPECT_EQ(source->reads.load(), 2);

    // No source at all counts the same.
    FrameFeed none(parseSource(QStringLiteral("clip.avi")), [](const Source&) { return std::unique_ptr<FrameSource>(); });
    EXPECT_TRUE(none.nothingWillCome());
    EXPECT_EQ(none.next(frame, message), FrameFeed::Result::NoFrame);
    // A still waits even when the source did not open.
    FrameFeed still(parseSource(QStringLiteral("/x/a.png")), fakeWith({}, false));
    EXPECT_FALSE(still.nothingWillCome());
}

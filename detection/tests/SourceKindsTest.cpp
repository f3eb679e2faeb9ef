// What a source names decides whether it opens: a regular file (a video, a still) opens, and
// anything else on the disk is refused at once as a source that does not open, above all a
// named pipe, whose ordinary open would wait for a writer for good.
#include "detection/FrameFeed.h"
#include "detection/FrameSource.h"
#include "detection/testing/DeadStream.h"
#include "detection/testing/Samples.h"
#include "platform/testing/NamedPipe.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace detection;

namespace {

// A source refused before OpenCV sees it is refused at once; a pipe opened the ordinary way
// never returns. What OpenCV opens (or tries every back end on) takes at most the open
// time-out the programs give it.
constexpr std::chrono::milliseconds kAtOnce{1000};

enum class Made { Video, Still, Nothing, Folder, Pipe };

struct SourceKind {
    const char* name;
    const char* fileName;
    Made made;
    SourceFile::Kind kind;
    bool opens;

    // Two opens: the feed's and the capture's.
    std::chrono::milliseconds limit() const
    {
        return kind == SourceFile::Kind::Refused ? kAtOnce : 2 * std::chrono::milliseconds(kCaptureTimeouts.open);
    }
};

const SourceKind kKinds[] = {
    {"RegularVideo", "clip.avi", Made::Video, SourceFile::Kind::Regular, true},
    {"Still", "still.png", Made::Still, SourceFile::Kind::Regular, true},
    {"Missing", "missing.avi", Made::Nothing, SourceFile::Kind::Text, false}, // every back end says no
    {"Folder", "folder.avi", Made::Folder, SourceFile::Kind::Refused, false},
    {"PipeNamedAvi", "pipe.avi", Made::Pipe, SourceFile::Kind::Refused, false},
    {"PipeNamedPng", "pipe.png", Made::Pipe, SourceFile::Kind::Refused, false},
};

class SourceKinds : public ::testing::TestWithParam<SourceKind> {
protected:
    static void SetUpTestSuite() { detection::testing::DeadStream::warmUpCaptureBackEnds(); }
};

} // namespace

TEST_P(SourceKinds, OpensOrIsRefusedAtOnce)
{
    const SourceKind& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(c.fileName);
    std::unique_ptr<platform::testing::NamedPipe> pipe;
    switch (c.made) {
    case Made::Video:
        ASSERT_TRUE(samples::writeGreyLevelVideo(path, 3));
        break;
    case Made::Still:
        ASSERT_TRUE(cv::imwrite(path.toStdString(), samples::drawnFace()));
        break;
    case Made::Nothing:
        break;
    case Made::Folder:
        ASSERT_TRUE(QDir(folder.path()).mkdir(c.fileName));
        break;
    case Made::Pipe:
        pipe = std::make_unique<platform::testing::NamedPipe>(path);
        ASSERT_TRUE(pipe->made());
        break;
    }

    const Source source = parseSource(path);
    const auto start = std::chrono::steady_clock::now();
    const auto looked = SourceFile::of(source);
    // The analyzers' way: a run's feed, with its still first.
    FrameFeed feed(source, openCaptureFrameSource);
    const bool nothingWillCome = feed.nothingWillCome();
    cv::Mat frame;
    std::string message;
    const FrameFeed::Result first = feed.next(frame, message);
    // The stills extractor's and the monitor's way: the capture alone.
    const CaptureFrameSource capture(source);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_LT(took, platform::testing::scaled(c.limit()));
    if (pipe) {
        EXPECT_FALSE(pipe->released()) << "something still waited on the pipe";
    }
    EXPECT_EQ(looked->kind(), c.kind);
    EXPECT_EQ(capture.opened(), c.opens);
    EXPECT_EQ(nothingWillCome, !c.opens); // what the programs report as "Source does not open"
    if (c.opens) {
        ASSERT_EQ(first, FrameFeed::Result::Frame) << message;
        EXPECT_FALSE(frame.empty());
    } else {
        // Refused, not a still that cannot be read: nothing comes, not even for ".png".
        EXPECT_EQ(first, FrameFeed::Result::NoFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SourceKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<SourceKind>& info) { return std::string(info.param.name); });

// The capture and the still are opened through what was looked at: a file put in the source's
// place afterwards, a pipe above all, is never opened.
TEST(SourceKinds, WhatWasLookedAtIsWhatOpensThoughTheNameChangesAfterwards)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("still.png");
    ASSERT_TRUE(cv::imwrite(path.toStdString(), samples::drawnFace()));
    const Source source = parseSource(path);
    FrameFeed feed(source, openCaptureFrameSource);
    ASSERT_FALSE(feed.nothingWillCome());

    ASSERT_TRUE(QFile::rename(path, folder.filePath("moved.png")));
    platform::testing::NamedPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    const auto start = std::chrono::steady_clock::now();
    cv::Mat still, later;
    std::string message;
    ASSERT_EQ(feed.next(still, message), FrameFeed::Result::Frame) << message;
    EXPECT_EQ(cv::norm(still, samples::drawnFace(), cv::NORM_INF), 0.0);
    // The capture opened the same file as a one-frame video.
    ASSERT_EQ(feed.next(later, message), FrameFeed::Result::Frame);
    EXPECT_EQ(later.size(), still.size());
    EXPECT_LT(std::chrono::steady_clock::now() - start, platform::testing::scaled(kCaptureTimeouts.open));
    EXPECT_FALSE(pipe.released());
}

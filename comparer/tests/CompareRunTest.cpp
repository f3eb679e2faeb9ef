// Pelvane's compare run, step by step, with no thread and no window: against OpenCV's own
// detector on a generated video, with fake sources where timing or failure matters.
#include "comparer/core/CompareRun.h"
#include "detection/Marking.h"
#include "detection/testing/Cascades.h"
#include "detection/testing/FaceVideoSuite.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/RunDriving.h"
#include "detection/testing/Samples.h"

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace pelvane;
using detection::samples::loadedClassifier;
using detection::samples::sortedHits;
using detection::testing::FakeFrameSource;
using detection::testing::RecordingWaits;
using detection::testing::sourcesMadeBy;
using detection::testing::sourcesOf;

namespace {

const QString kHaarFace = detection::testing::haarFaceCascade();
const QString kLbpFace = detection::testing::lbpFaceCascade();

using Found = detection::samples::Hits;

// The pipeline as OpenCV was first asked: four channels, then 320 x 240, and the detector on
// a four-channel copy (it greys the image itself).
struct Literal {
    // OpenCV's answer for one frame: the 320 x 240 BGRA view, and the hits of cascade A and
    // cascade B on a copy of it.
    cv::Mat view;
    Found a;
    Found b;
};
// A reference pipeline built only from OpenCV calls, independent of CompareRun. Both cascades
// detect on the same unmarked copy. The final `true` makes OpenCV fill levels and weights, and
// `sortedHits` sorts the results so the comparison ignores order.
Literal literalFrame(const cv::Mat& frame, cv::CascadeClassifier& a, double scaleA, int neighboursA,
                     cv::CascadeClassifier& b, double scaleB, int neighboursB)
{
    Literal literal;
    cv::Mat bgra, copy;
    cv::cvtColor(frame, bgra, cv::COLOR_BGR2BGRA);
    cv::resize(bgra, literal.view, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
    literal.view.copyTo(copy);
    std::vector<cv::Rect> rects;
    std::vector<int> levels;
    std::vector<double> weights;
    a.detectMultiScale(copy, rects, levels, weights, scaleA, neighboursA, 0, cv::Size(), cv::Size(), true);
    literal.a = sortedHits(rects, weights);
    b.detectMultiScale(copy, rects, levels, weights, scaleB, neighboursB, 0, cv::Size(), cv::Size(), true);
    literal.b = sortedHits(rects, weights);
    return literal;
}

// Pixels a detection's marks may change: its rectangle's outline and its dot.
cv::Mat markMask(const cv::Size& size, const detection::Detections& found)
{
    // Each detection's mask covers its one-pixel outline and a filled disc one pixel wider than
    // its dot. Differences there are allowed, and nowhere else.
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    for (const cv::Rect& r : found.rectangles) {
        cv::rectangle(mask, r, cv::Scalar(255), 1);
        const detection::Dot dot = detection::dotFor(r, detection::DotStyle::Inside);
        cv::circle(mask, dot.centre, dot.radius + 1, cv::Scalar(255), cv::FILLED);
    }
    return mask;
}

// The pixels outside the mask where the two images differ by more than `tolerance` in a channel.
int differingPixelsOutside(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int tolerance = 0)
{
    // The absolute difference is taken per channel, and each pixel keeps its largest channel. With
    // tolerance 1, a pixel off by 1 is not counted, but one off by 2 is.
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    std::vector<cv::Mat> channels;
    cv::split(diff, channels);
    cv::Mat largest = channels[0];
    for (const cv::Mat& c : channels)
        largest = cv::max(largest, c);
    const cv::Mat outside = (largest > tolerance) & (mask == 0);
    return cv::countNonZero(outside);
}

struct RecordedFrame {
    cv::Mat viewA, viewB;
    detection::Detections a, b;
};

class RecordingSink : public CompareSink {
public:
    void showFrame(const CompareFrame& frame) override
    {
        // The frame is cloned because CompareFrame's images and lists are valid only during the
        // call.
        frames.push_back({frame.viewA.clone(), frame.viewB.clone(), frame.detectionsA, frame.detectionsB});
    }
    void notice(CompareNotice n, const QString&) override { notices.push_back(n); }

    std::vector<RecordedFrame> frames;
    std::vector<CompareNotice> notices;
};

// The suite supplies `state`, `sink`, `waits`, `s_video`, `s_frames` and `runToEnd` for 640 x 480
// frames.
class CompareRunTest : public detection::testing::SnapshotRunSuite<640, 480, CompareRun, RecordingSink> {
protected:
    // Every wait is cut short by Stop unless a test says otherwise.
    CompareRunTest() { waits.stopAt = 1; }

    // Haar for cascade A and LBP for cascade B. Each call loads fresh classifiers, because the run
    // takes ownership of them.
    CompareSnapshot snapshot(const QString& source)
    {
        CompareSnapshot s;
        s.source = source;
        s.cascadeA = loadedClassifier(kHaarFace);
        s.cascadeB = loadedClassifier(kLbpFace);
        return s;
    }
};

} // namespace

TEST_F(CompareRunTest, EachViewShowsExactlyWhatOpenCvFindsWithItsCascade)
{
    // The two cascades get different values, so a run that mixed them up would not match the
    // reference.
    state.a.scaleFactor = 1.02;
    state.a.minNeighbours = 1;
    state.b.scaleFactor = 1.10;
    state.b.minNeighbours = 3;
    CompareRun run(snapshot(QString::fromStdString(s_video)), state, sink, detection::openCaptureFrameSource,
                   waits);
    runToEnd(run);
    // The end of the video: one back-off, cut short.
    ASSERT_EQ(waits.pauses().size(), 1u);
    EXPECT_EQ(waits.pauses()[0], CompareRun::kReadBackOff);
    EXPECT_TRUE(sink.notices.empty());
    ASSERT_EQ(sink.frames.size(), s_frames.size());

    auto haar = loadedClassifier(kHaarFace);
    auto lbp = loadedClassifier(kLbpFace);
    bool twoHitsForA = false;
    for (std::size_t k = 0; k < s_frames.size(); ++k) {
        SCOPED_TRACE(k);
        const RecordedFrame& got = sink.frames[k];
        const Literal literal = literalFrame(s_frames[k], *haar, 1.02, 1, *lbp, 1.10, 3);
        EXPECT_EQ(sortedHits(got.a), literal.a);
        EXPECT_EQ(sortedHits(got.b), literal.b);
        twoHitsForA = twoHitsForA || got.a.size() == 2;
        // Outside each view's own marks, every pixel must exactly equal OpenCV's resized frame.
        EXPECT_EQ(differingPixelsOutside(got.viewA, literal.view, markMask(literal.view.size(), got.a)), 0);
        EXPECT_EQ(differingPixelsOutside(got.viewB, literal.view, markMask(literal.view.size(), got.b)), 0);
        // Each view is marked by its own cascade only: white rectangles where A found something.
        for (const cv::Rect& r : got.a.rectangles)
            EXPECT_EQ(got.viewA.at<cv::Vec4b>(r.y, r.x), cv::Vec4b(255, 255, 255, 0));
    }
    // Guards the fixture: without a frame where A finds two hits, the multi-hit marking would go
    // unchecked.
    EXPECT_TRUE(twoHitsForA) << "the fixture must give cascade A two hits on some frame";
}

TEST_F(CompareRunTest, ChangesMidRunCountFromTheNextFrame)
{
    // The hook fires after access 5, which reads frame index 4, and before that frame is detected.
    // Frames with i >= 4 therefore use the new values, while B never changes.
    constexpr long long k = 4;
    state.a.scaleFactor = 1.10;
    state.a.minNeighbours = 3;
    state.b.scaleFactor = 1.10;
    state.b.minNeighbours = 3;
    auto source = [this] {
        auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder(s_frames));
        // Frame k + 1 is read with the new values in place.
        fake->afterAccess = [this](long long accesses) {
            if (accesses == k + 1) {
                state.a.scaleFactor = 1.02;
                state.a.minNeighbours = 1;
                // Turning `white` off makes later marks black, which the check on rectangle
                // corners below expects.
                state.white = false;
            }
        };
        return fake;
    };
    CompareRun run(snapshot(QStringLiteral("clip.avi")), state, sink, sourcesMadeBy(source), waits);
    runToEnd(run);
    ASSERT_EQ(sink.frames.size(), s_frames.size());

    auto haar = loadedClassifier(kHaarFace);
    auto lbp = loadedClassifier(kLbpFace);
    for (std::size_t i = 0; i < s_frames.size(); ++i) {
        SCOPED_TRACE(i);
        const bool changed = static_cast<long long>(i) >= k;
        const Literal literal =
            literalFrame(s_frames[i], *haar, changed ? 1.02 : 1.10, changed ? 1 : 3, *lbp, 1.10, 3);
        EXPECT_EQ(sortedHits(sink.frames[i].a), literal.a);
        EXPECT_EQ(sortedHits(sink.frames[i].b), literal.b);
        const cv::Vec4b rectangle = changed ? cv::Vec4b(0, 0, 0, 0) : cv::Vec4b(255, 255, 255, 0);
        for (const cv::Rect& r : sink.frames[i].a.rectangles)
            EXPECT_EQ(sink.frames[i].viewA.at<cv::Vec4b>(r.y, r.x), rectangle);
    }
}

TEST_F(CompareRunTest, ASourceThatNeverOpensGivesOneNoticeAndBacksOffUntilStop)
{
    // The pointer is shared so the test can reach the fake source that the factory creates inside
    // the run.
    auto source = std::make_shared<FakeFrameSource*>(nullptr);
    CompareRun run(snapshot(QStringLiteral("rtsp://nowhere/stream")), state, sink,
                   sourcesMadeBy([source] {
                       auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({}), 25.0, false);
                       *source = fake.get();
                       return fake;
                   }),
                   waits);
    // With `stopAt` = 4, three back-offs run in full and the fourth is cut short by Stop.
    waits.stopAt = 4; // three waits run their course, the fourth is cut short by Stop
    runToEnd(run);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0], CompareNotice::SourceDoesNotOpen);
    EXPECT_EQ(noticeText(sink.notices[0]), "No can do! Source does not open.");
    // Every failed read is followed by its back-off; none after the wait Stop cut short.
    ASSERT_EQ(waits.pauses().size(), 4u);
    for (auto w : waits.pauses())
        EXPECT_EQ(w, CompareRun::kReadBackOff);
    EXPECT_EQ((*source)->reads.load(), 4);
    EXPECT_TRUE(sink.frames.empty());
}

TEST_F(CompareRunTest, AStopBetweenFramesEndsTheRunBeforeTheNextRead)
{
    auto source = std::make_shared<FakeFrameSource*>(nullptr);
    CompareRun run(snapshot(QStringLiteral("clip.avi")), state, sink,
                   sourcesMadeBy([source] {
                       auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder(s_frames));
                       *source = fake.get();
                       return fake;
                   }),
                   waits);
    // Driven step by step: each step reads one frame. After the stop request, the third step
    // returns false without reading, so reads stays at 2.
    run.start();
    EXPECT_TRUE(run.step());
    EXPECT_TRUE(run.step());
    waits.requestStop();
    EXPECT_FALSE(run.step());
    EXPECT_EQ((*source)->reads.load(), 2);
    EXPECT_EQ(sink.frames.size(), 2u);
}

TEST_F(CompareRunTest, StillsComeFirstFromTheirFile)
{
    QTemporaryDir folder;
    const cv::Mat face = detection::samples::drawnFace(4, 0);
    cv::Mat grey, deep;
    cv::cvtColor(face, grey, cv::COLOR_BGR2GRAY);
    // Scaling by 257 maps 0..255 onto 0..65535, since 255 * 257 = 65535, making a 16-bit still of
    // the same picture.
    face.convertTo(deep, CV_16UC3, 257);
    cv::Mat greyAsColour;
    cv::cvtColor(grey, greyAsColour, cv::COLOR_GRAY2BGR);
    const struct {
        const char* name;
        cv::Mat image;
        cv::Mat shown;  // the 8-bit colour picture the view is made of
        int tolerance;  // 16 bits come down to 8 by a rounding of their own
    } stills[] = {{"colour.png", face, face, 0}, {"grey.png", grey, greyAsColour, 0}, {"deep.png", deep, face, 1}};
    for (const auto& still : stills) {
        SCOPED_TRACE(still.name);
        const std::string path = QDir(folder.path()).filePath(still.name).toStdString();
        ASSERT_TRUE(cv::imwrite(path, still.image));
        RecordingSink stillSink;
        RecordingWaits stillWaits;
        stillWaits.stopAt = 1;
        // The fake source is empty, so the still supplies the only frame.
        CompareRun run(snapshot(QString::fromStdString(path)), state, stillSink,
                       sourcesOf(FakeFrameSource::inOrder({})),
                       stillWaits);
        run.start();
        ASSERT_TRUE(run.step());
        EXPECT_TRUE(stillSink.notices.empty());
        ASSERT_EQ(stillSink.frames.size(), 1u);
        // The still's picture in the first frame, whatever its channels and depth.
        const cv::Mat expected = detection::samples::viewOf(still.shown, cv::Size(320, 240));
        const RecordedFrame& first = stillSink.frames[0];
        // View B is compared with OpenCV's view of the still, outside only B's marks. The 16-bit
        // row allows a difference of 1 in a channel.
        EXPECT_EQ(differingPixelsOutside(first.viewB, expected, markMask(expected.size(), first.b), still.tolerance), 0);
        // Then the source, which has nothing: the run backs off.
        EXPECT_FALSE(run.step());
        EXPECT_EQ(stillWaits.pauses().size(), 1u);
    }
}

TEST_F(CompareRunTest, FailuresEndTheRunWithTheirNotice)
{
    QTemporaryDir folder;
    const struct {
        const char* name;
        QString source;
        cv::Mat frame;
        CompareNotice notice;
        const char* text;
    } cases[] = {
        {"missing still", QDir(folder.path()).filePath("missing.png"), cv::Mat(), CompareNotice::StillUnreadable,
         "No can do! Still image cannot be read."},
        {"two channels", QStringLiteral("clip.avi"), cv::Mat(48, 64, CV_8UC2, cv::Scalar(9, 9)),
         CompareNotice::OpenCvError, "No can do! Compare stopped on an OpenCV error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink failSink;
        // A failing case ends the run on its first step. The second step also returns false
        // without a second notice, and no frame reaches the sink.
        const cv::Mat frame = c.frame;
        CompareRun run(snapshot(c.source), state, failSink,
                       sourcesOf(FakeFrameSource::inOrder({frame})),
                       waits);
        run.start();
        EXPECT_FALSE(run.step());
        EXPECT_FALSE(run.step());
        ASSERT_EQ(failSink.notices.size(), 1u);
        EXPECT_EQ(failSink.notices[0], c.notice);
        EXPECT_EQ(noticeText(c.notice), QString::fromLatin1(c.text));
        EXPECT_TRUE(failSink.frames.empty());
    }
}

TEST_F(CompareRunTest, GreyAndFourChannelFramesRunOn)
{
    // One grey frame and one four-channel frame. Both must come out as CV_8UC4 views of 320 x 240
    // without a notice.
    cv::Mat grey, bgra;
    cv::cvtColor(s_frames[0], grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(s_frames[0], bgra, cv::COLOR_BGR2BGRA);
    CompareRun run(snapshot(QStringLiteral("clip.avi")), state, sink,
                   sourcesOf(FakeFrameSource::inOrder({grey, bgra})),
                   waits);
    runToEnd(run);
    EXPECT_TRUE(sink.notices.empty());
    ASSERT_EQ(sink.frames.size(), 2u);
    for (const RecordedFrame& f : sink.frames) {
        EXPECT_EQ(f.viewA.type(), CV_8UC4);
        EXPECT_EQ(f.viewA.size(), cv::Size(320, 240));
    }
}

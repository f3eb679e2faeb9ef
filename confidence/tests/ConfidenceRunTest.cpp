// Confidence's run, step by step, with no thread and no window: the chart points against
// OpenCV's own detector on a generated video, the marks, the speed and the failures.
#include "confidence/core/ChartMaths.h"
#include "confidence/core/ConfidenceRun.h"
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

using namespace confidence;
using detection::samples::loadedClassifier;
using detection::testing::FakeFrameSource;
using detection::testing::RecordingWaits;
using detection::testing::sourcesMadeBy;
using detection::testing::sourcesOf;

namespace {

const QString kHaarFace = detection::testing::haarFaceCascade();
const QString kLbpImproved = detection::testing::lbpImprovedFaceCascade();

// One cycle's results as the sink saw them.
struct Cycle {
    std::vector<double> points;
    cv::Mat view;
    detection::Detections found;
};

// Gathers chart points until showView, which closes the cycle with those points, a copy of the
// view and the last detections reported. This assumes points and detections arrive before showView
// within each cycle.
class RecordingSink : public ConfidenceSink {
public:
    void addChartPoint(double weight) override { pending.push_back(weight); }
    void showView(const cv::Mat& view) override
    {
        // clone gives the record its own pixels, so later writes to the passed image cannot change
        // a recorded view.
        cycles.push_back({pending, view.clone(), lastFound});
        pending.clear();
    }
    void notice(ConfidenceNotice n, const QString&) override { notices.push_back(n); }
    void detectionsFound(const detection::Detections& found) override { lastFound = found; }

    std::vector<double> pending;
    detection::Detections lastFound;
    std::vector<Cycle> cycles;
    std::vector<ConfidenceNotice> notices;
};

// The heights of the weights, lowest weight first.
std::vector<float> sortedHeights(std::vector<double> weights)
{
    std::sort(weights.begin(), weights.end());
    std::vector<float> heights;
    for (double w : weights)
        heights.push_back(chartY(w));
    return heights;
}

// The suite supplies the shared frames, the video path, state, sink, waits and runToEnd used
// below, at a 320×240 view size.
class ConfidenceRunTest : public detection::testing::SnapshotRunSuite<320, 240, ConfidenceRun, RecordingSink> {
protected:
    // Every snapshot gets a freshly loaded classifier for the chosen cascade.
    ConfidenceSnapshot snapshot(const QString& source, const QString& cascade = kHaarFace)
    {
        ConfidenceSnapshot s;
        s.source = source;
        s.cascade = loadedClassifier(cascade);
        return s;
    }
    static detection::FrameSourceFactory frames(std::vector<cv::Mat> list)
    {
        return sourcesOf(FakeFrameSource::inOrder(std::move(list)));
    }
};

} // namespace

TEST_F(ConfidenceRunTest, EveryPointIsTheWeightOpenCvReturned)
{
    const struct {
        const char* name;
        QString cascade;
        double scale;
        int neighbours;
    } cascades[] = {{"haar", kHaarFace, 1.02, 1}, {"lbp", kLbpImproved, 1.10, 3}};
    bool noDetections = false, twoDetections = false, belowLowest = false, aboveHighest = false;
    for (const auto& c : cascades) {
        SCOPED_TRACE(c.name);
        RecordingSink cascadeSink;
        RecordingWaits cascadeWaits;
        // Waits are counted one per frame, so stopping at size + 1 ends the run right after the
        // last frame.
        cascadeWaits.stopAt = s_frames.size() + 1; // the back-off at the end of the video
        state.scaleFactor = c.scale;
        state.minNeighbours = c.neighbours;
        ConfidenceRun run(snapshot(QString::fromStdString(s_video), c.cascade), state, cascadeSink,
                          detection::openCaptureFrameSource, cascadeWaits);
        runToEnd(run);
        ASSERT_EQ(cascadeSink.cycles.size(), s_frames.size());
        EXPECT_TRUE(cascadeSink.notices.empty());

        auto direct = loadedClassifier(c.cascade);
        for (std::size_t k = 0; k < s_frames.size(); ++k) {
            SCOPED_TRACE(k);
            cv::Mat view, grey;
            // The reference repeats the run's preprocessing, a linear resize to 320×240 and then
            // greyscale, so both detectors see the same pixels.
            cv::resize(s_frames[k], view, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
            cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
            std::vector<cv::Rect> rects;
            std::vector<int> levels;
            std::vector<double> weights;
            // The last argument asks OpenCV for reject levels and level weights, the values the
            // chart plots. The flags are 0 and there is no size limit.
            direct->detectMultiScale(grey, rects, levels, weights, c.scale, c.neighbours, 0, cv::Size(), cv::Size(), true);

            const std::vector<double>& points = cascadeSink.cycles[k].points;
            ASSERT_EQ(points.size(), weights.size());
            EXPECT_EQ(sortedHeights(points), sortedHeights(weights));
            noDetections = noDetections || weights.empty();
            twoDetections = twoDetections || weights.size() == 2;
            for (double w : weights) {
                belowLowest = belowLowest || w < Chart::kLowestWeight;
                aboveHighest = aboveHighest || w > Chart::kHighestWeight;
            }
        }
    }
    // Nothing here may pass for want of cases.
    EXPECT_TRUE(noDetections);
    EXPECT_TRUE(twoDetections);
    EXPECT_TRUE(belowLowest);
    EXPECT_TRUE(aboveHighest);
}

TEST_F(ConfidenceRunTest, TheSmallDotSitsOnTheRectanglesCorner)
{
    state.scaleFactor = 1.10;
    state.minNeighbours = 3;
    state.white = true;
    ConfidenceRun run(snapshot(QStringLiteral("clip.avi")), state, sink, frames(s_frames), waits);
    runToEnd(run);
    bool checked = false;
    for (const Cycle& cycle : sink.cycles) {
        // Only single-detection frames are checked, so the dot and rectangle belong to one known
        // weight.
        if (cycle.found.size() != 1)
            continue;
        const cv::Rect r = cycle.found.rectangles[0];
        const double w = cycle.found.levelWeights[0];
        const cv::Scalar colour = detection::bandColour(detection::confidenceBand(w));
        const cv::Vec4b dot(colour[0], colour[1], colour[2], colour[3]);
        // The dot is centred on the rectangle's bottom-right pixel. Frames where that pixel sits
        // on the view's last row or column are skipped.
        const cv::Point centre(r.x + r.width - 1, r.y + r.height - 1);
        if (centre.x + 1 >= cycle.view.cols || centre.y + 1 >= cycle.view.rows)
            continue;
        EXPECT_EQ(cycle.view.at<cv::Vec4b>(centre), dot);
        // Radius 2: three left and one up lies outside it (inside a radius-4 dot it would not).
        EXPECT_NE(cycle.view.at<cv::Vec4b>(centre.y - 1, centre.x - 3), dot);
        // With white chosen, the rectangle's top-left pixel is white with alpha 0 in the
        // four-channel view.
        EXPECT_EQ(cycle.view.at<cv::Vec4b>(r.y, r.x), cv::Vec4b(255, 255, 255, 0));
        checked = true;
    }
    EXPECT_TRUE(checked) << "no frame with a single detection";
}

TEST_F(ConfidenceRunTest, TheSpeedSetsTheWaitOfEveryCycle)
{
    // The delay falls by 25 ms per step, 476 − 25·(s − 1): speed 10 gives 476 − 225 = 251 and
    // speed 20 gives 1.
    EXPECT_EQ(speedDelay(1), std::chrono::milliseconds(476));
    EXPECT_EQ(speedDelay(20), std::chrono::milliseconds(1));
    EXPECT_EQ(speedDelay(10), std::chrono::milliseconds(251));

    state.speed = 1;
    waits.stopAt = 0;
    const std::vector<cv::Mat> three(s_frames.begin(), s_frames.begin() + 3);
    ConfidenceRun run(snapshot(QStringLiteral("clip.avi")), state, sink, frames(three), waits);
    run.start();
    ASSERT_TRUE(run.step());
    // The speed is read again each cycle, so changing the state between steps changes the very
    // next pause.
    state.speed = 20;
    ASSERT_TRUE(run.step());
    ASSERT_EQ(waits.pauses().size(), 2u);
    EXPECT_EQ(waits.pauses()[0], std::chrono::milliseconds(476));
    EXPECT_EQ(waits.pauses()[1], std::chrono::milliseconds(1));
}

TEST_F(ConfidenceRunTest, AStopDuringTheSpeedWaitEndsTheRunWithoutAnotherRead)
{
    state.speed = 1;
    // The first pause reports a stop, so the run must end before a second read.
    waits.stopAt = 1;
    // The shared slot keeps a pointer to the fake after the factory hands its ownership to the
    // run, so the test can read the read count.
    auto source = std::make_shared<FakeFrameSource*>(nullptr);
    ConfidenceRun run(snapshot(QStringLiteral("clip.avi")), state, sink,
                      sourcesMadeBy([source] {
                          auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder(s_frames));
                          *source = fake.get();
                          return fake;
                      }),
                      waits);
    runToEnd(run);
    ASSERT_EQ(waits.pauses().size(), 1u);
    EXPECT_EQ(waits.pauses()[0], std::chrono::milliseconds(476));
    EXPECT_EQ((*source)->reads.load(), 1);
    EXPECT_EQ(sink.cycles.size(), 1u);
}

TEST_F(ConfidenceRunTest, ASourceThatNeverOpensGivesOneNoticeAndBacksOff)
{
    // Three pauses are let through, so the failing source is read three times.
    waits.stopAt = 3;
    auto source = std::make_shared<FakeFrameSource*>(nullptr);
    ConfidenceRun run(snapshot(QStringLiteral("7")), state, sink,
                      sourcesMadeBy([source] {
                          auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({}), 25.0, false);
                          *source = fake.get();
                          return fake;
                      }),
                      waits);
    runToEnd(run);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(noticeText(sink.notices[0]), "No can do! Source does not open.");
    ASSERT_EQ(waits.pauses().size(), 3u);
    for (auto w : waits.pauses())
        EXPECT_EQ(w, ConfidenceRun::kReadBackOff);
    EXPECT_EQ((*source)->reads.load(), 3);
    EXPECT_TRUE(sink.cycles.empty());
}

TEST_F(ConfidenceRunTest, StillsAndOddFrames)
{
    QTemporaryDir folder;
    const std::string still = QDir(folder.path()).filePath("face.png").toStdString();
    ASSERT_TRUE(cv::imwrite(still, detection::samples::drawnFace(3, 0)));
    cv::Mat grey, bgra;
    cv::cvtColor(s_frames[0], grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(s_frames[0], bgra, cv::COLOR_BGR2BGRA);
    const struct {
        const char* name;
        QString source;
        std::vector<cv::Mat> frames;
        int cycles;
        std::vector<ConfidenceNotice> notices;
    } cases[] = {
        {"still then nothing", QString::fromStdString(still), {}, 1, {}},
        {"grey and four channels", QStringLiteral("clip.avi"), {grey, bgra}, 2, {}},
        {"missing still", QDir(folder.path()).filePath("missing.png"), {}, 0, {ConfidenceNotice::StillUnreadable}},
        {"two channels", QStringLiteral("clip.avi"), {cv::Mat(48, 64, CV_8UC2, cv::Scalar(3, 3))}, 0,
         {ConfidenceNotice::OpenCvError}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink caseSink;
        RecordingWaits caseWaits;
        // Waits are cut at five so the back-off after the last frame does not run on.
        caseWaits.stopAt = 5; // the back-off at the end, cut short
        ConfidenceRun run(snapshot(c.source), state, caseSink, frames(c.frames), caseWaits);
        runToEnd(run);
        EXPECT_EQ(int(caseSink.cycles.size()), c.cycles);
        EXPECT_EQ(caseSink.notices, c.notices);
    }
    EXPECT_EQ(noticeText(ConfidenceNotice::StillUnreadable), "No can do! Still image cannot be read.");
    EXPECT_EQ(noticeText(ConfidenceNotice::OpenCvError), "No can do! Confidence stopped on an OpenCV error.");
}

// Oskarda's run core, driven step by step with fake and generated sources.
#include "analyzer/core/AnalysisRun.h"
#include "analyzer/core/Recorder.h"
#include "analyzer/core/AnalysisController.h"
#include "detection/testing/Cascades.h"
#include "detection/testing/DeadStream.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/RunDriving.h"
#include "detection/testing/Samples.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace oskarda;
using detection::FrameSource;
using detection::FrameSourceFactory;
using detection::testing::FakeFrameSource;
using detection::testing::RecordingWaits;
using detection::samples::drawnFace;
using detection::samples::viewOf;

namespace {

// The face cascade path from the testing helpers; most tests run with it as their cascade text.
const QString kFaceCascade = detection::testing::haarFaceCascade();

// Builds `count` frames of a drawn face, each resized to `size`. The first argument to drawnFace
// steps by 2 per frame: for count 5 it runs -5, -3, -1, 1, 3.
std::vector<cv::Mat> movingFaces(int count, cv::Size size = {320, 240})
{
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) {
        cv::Mat frame;
        cv::resize(drawnFace(2 * i - count, 0), frame, size);
        frames.push_back(frame);
    }
    return frames;
}

// Keeps every callback so tests can count and compare after the run. The map and vector members
// are written only on the thread that runs the run.
struct Sink : RunSink {
    void showView(View view, const cv::Mat& bgra) override
    {
        // Cloned, because the image is valid only during the call.
        shown[view].push_back(bgra.clone());
    }
    void detectionsFound(View view, const detection::Detections& d) override { found[view].push_back(d); }
    void runFailed(RunFailure failure, const QString& message) override
    {
        failures.push_back(failure);
        failureMessage = message;
    }
    void sourceDidNotOpen() override { ++sourceNotOpened; }
    void recordingFailed(View view, const QString& folder) override { refused.emplace_back(view, folder); }
    void recordingOpened(View view, const QString& path) override { opened.emplace_back(view, path); }
    void recordingClosed(View view, const QString& path) override { closed.emplace_back(view, path); }

    std::map<View, std::vector<cv::Mat>> shown;
    std::map<View, std::vector<detection::Detections>> found;
    std::vector<RunFailure> failures;
    QString failureMessage;
    std::atomic<int> sourceNotOpened{0}; // also written by the controller tests' worker thread
    std::vector<std::pair<View, QString>> refused, opened, closed;
};

class RunFixture : public ::testing::Test {
protected:
    // A fresh temporary record folder per test, so recordings land there and vanish with it.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        state.setRecordFolder(m_folder.path());
    }
    // Runs to the end; a back-off wait (the source has ended) acts as Stop.
    void runToEnd(FrameSourceFactory factory)
    {
        // The run pauses only for the back-off after a failed read. Treating that pause as Stop
        // ends the run once its source runs dry, where it would otherwise retry forever.
        waits.duringPause = [this](std::chrono::milliseconds d) {
            if (d == AnalysisRun::kReadBackOff)
                waits.requestStop();
        };
        // run() drives the whole run at once; other tests call start, step and finish themselves.
        AnalysisRun run(texts, state, sink, std::move(factory), waits);
        run.run();
    }
    // Each open makes a new fake over the same frames at `fps`; with `opened` false the source
    // reports it did not open.
    FrameSourceFactory fake(std::vector<cv::Mat> frames, double fps = 25, bool opened = true)
    {
        return detection::testing::sourcesMadeBy([this, frames = std::move(frames), fps, opened] {
            auto source = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder(frames), fps, opened);
            source->afterAccess = [this](long long) { ++reads; }; // outlives the source the run releases
            return source;
        });
    }
    // Only .avi files, sorted by name.
    QStringList recordings() const { return QDir(m_folder.path()).entryList({"*.avi"}, QDir::Files, QDir::Name); }

    QTemporaryDir m_folder;
    RunState state;
    RunTexts texts{"clip.avi", kFaceCascade}; // what Start takes from the window's boxes
    Sink sink;
    // The waits the run asks for, with no clock. Stop comes where a test says.
    RecordingWaits waits;
    int reads = 0;
};

// The hits of a detection, in an order that compares.
detection::samples::Hits hitsOf(const detection::Detections& d) { return detection::samples::sortedHits(d); }

} // namespace

// The run's detections in each view and frame must equal an independent detection on the same
// scaled grey image. The view sizes and the parameters below must therefore match the run's own.
TEST_F(RunFixture, BothViewsReceiveEveryFrameWithTheModulesDetections)
{
    const auto frames = movingFaces(5);
    state.small.video = state.large.video = true;
    state.small.detection = state.large.detection = true;
    // The same scale factor is passed to detectObjects below.
    state.scaleFactor = 1.1;
    state.minNeighbours = 0; // many raw hits: the sets must still agree
    runToEnd(fake(frames));

    ASSERT_TRUE(sink.failures.empty()) << sink.failureMessage.toStdString();
    ASSERT_EQ(sink.shown[View::Small].size(), frames.size());
    ASSERT_EQ(sink.shown[View::Large].size(), frames.size());
    EXPECT_EQ(sink.shown[View::Small][0].size(), cv::Size(320, 240));
    EXPECT_EQ(sink.shown[View::Large][0].size(), cv::Size(640, 480));
    EXPECT_EQ(sink.shown[View::Large][0].type(), CV_8UC4);

    cv::CascadeClassifier classifier;
    ASSERT_TRUE(detection::loadCascade(classifier, kFaceCascade).loaded());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The sizes are those set in AnalysisRun's constructor.
        for (const auto& [view, size] : {std::pair{View::Small, cv::Size(320, 240)}, std::pair{View::Large, cv::Size(640, 480)}}) {
            cv::Mat grey;
            ASSERT_TRUE(detection::makeGrey(viewOf(frames[i], size), grey));
            detection::Detections expected;
            ASSERT_TRUE(detection::detectObjects(classifier, grey, 1.1, 0, expected));
            // Each frame must really have hits, or the comparison would pass on two empty sets.
            ASSERT_GT(expected.size(), 0u);
            // sortedHits puts both sets in one order, since raw hits may come out in any order.
            EXPECT_EQ(hitsOf(sink.found[view].at(i)), hitsOf(expected)) << "frame " << i;
        }
    }
}

// Steps the run by hand so White can change between frames. Frame 0 must carry marks in the White
// colour and frame 1 in the other: rectangleColour(i == 0).
TEST_F(RunFixture, MarksFollowWhiteAndTheCaptionNamesTheLoadedCascade)
{
    const auto frames = movingFaces(3);
    state.small.video = true;
    state.small.detection = true;
    state.scaleFactor = 1.1;
    // With 3 neighbours each frame gives exactly one hit, which the check below needs.
    state.minNeighbours = 3;
    AnalysisRun run(texts, state, sink, fake(frames), waits);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.step());
    state.white = false;
    ASSERT_TRUE(run.step());
    run.finish();

    ASSERT_EQ(sink.shown[View::Small].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        cv::Mat expected = viewOf(frames[i], {320, 240});
        ASSERT_TRUE(detection::drawCaption(expected, detection::captionText(kFaceCascade, 1.1, 3),
                                           detection::CaptionLayout::Small));
        const detection::Detections& d = sink.found[View::Small].at(i);
        ASSERT_EQ(d.size(), 1u);
        ASSERT_TRUE(detection::drawDetectionMarks(expected, d.rectangles[0], d.levelWeights[0],
                                                  detection::rectangleColour(i == 0), detection::DotStyle::Inside));
        // A NORM_INF of 0 means the shown view and the image built the same way match pixel for
        // pixel.
        EXPECT_EQ(cv::norm(sink.shown[View::Small][i], expected, cv::NORM_INF), 0.0) << "frame " << i;
    }
}

// The switches are read again each frame. Step 1 shows only the large view, and steps 2 and 3 only
// the small, giving 1 and 2 images.
TEST_F(RunFixture, SwitchesAreReadPerFrame)
{
    const auto frames = movingFaces(4);
    state.large.video = true;
    AnalysisRun run(texts, state, sink, fake(frames), waits);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.step());
    state.small.video = true;
    state.large.video = false;
    ASSERT_TRUE(run.step());
    ASSERT_TRUE(run.step());
    run.finish();
    EXPECT_EQ(sink.shown[View::Large].size(), 1u);
    EXPECT_EQ(sink.shown[View::Small].size(), 2u);
    EXPECT_TRUE(waits.pauses().empty()); // no pause between frames
}

// After two frames the fake source fails every read. Each failed read is followed by one back-off,
// and Stop in the third ends the run: 5 reads, 3 pauses and no failure.
TEST_F(RunFixture, NoSpinningAfterTheEndAndStopDuringTheBackOffEndsTheRun)
{
    state.small.video = true;
    int backOffs = 0;
    waits.duringPause = [&](std::chrono::milliseconds d) {
        if (d != AnalysisRun::kReadBackOff)
            return;
        if (++backOffs == 3)
            waits.requestStop(); // Stop pressed during the third wait
    };
    AnalysisRun run(texts, state, sink, fake(movingFaces(2)), waits);
    run.run();
    // Two frames, then three failed reads, each followed by its back-off; none after Stop.
    EXPECT_EQ(reads, 2 + 3);
    EXPECT_EQ(backOffs, 3);
    EXPECT_EQ(waits.pauses(), std::vector<std::chrono::milliseconds>(3, AnalysisRun::kReadBackOff));
    EXPECT_EQ(sink.shown[View::Small].size(), 2u);
    EXPECT_TRUE(sink.failures.empty());
}

TEST_F(RunFixture, StopBetweenFramesEndsWithoutAnotherRead)
{
    state.small.video = true;
    AnalysisRun run(texts, state, sink, fake(movingFaces(5)), waits);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.step());
    // Stop falls between steps. The next step still reads, because stopBeforeRead is off, and then
    // drops the frame.
    waits.requestStop();
    EXPECT_FALSE(run.step());
    EXPECT_EQ(reads, 2); // the frame read after Stop is not shown
    EXPECT_EQ(sink.shown[View::Small].size(), 1u);
}

// A source that never opens gives one notice, then backs off again and again; Stop comes in the
// fourth pause.
TEST_F(RunFixture, SourceThatDoesNotOpenGivesOneNoticeAndBacksOff)
{
    state.small.video = true;
    int backOffs = 0;
    waits.duringPause = [&](std::chrono::milliseconds) {
        if (++backOffs == 4)
            waits.requestStop();
    };
    AnalysisRun run(texts, state, sink, fake(movingFaces(2), 25, false), waits);
    run.run();
    // One notice, though the run waited four times.
    EXPECT_EQ(sink.sourceNotOpened, 1);
    EXPECT_EQ(backOffs, 4);
    EXPECT_TRUE(sink.shown[View::Small].empty());
    EXPECT_TRUE(sink.failures.empty());
}

// Stop is requested inside the factory call. Start and step both return false, and there is no
// notice, no pause and nothing shown.
TEST_F(RunFixture, StopWhileTheSourceOpensEndsTheRunAsTheOpenReturns)
{
    state.small.video = true;
    int opens = 0;
    AnalysisRun run(texts, state, sink,
                    [&](const detection::Source&) {
                        ++opens;
                        waits.requestStop(); // Stop pressed while the stream was still opening
                        return std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder(movingFaces(3)));
                    },
                    waits);
    EXPECT_FALSE(run.start());
    EXPECT_FALSE(run.step());
    run.finish();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(sink.sourceNotOpened, 0); // no toast for a run the operator stopped
    EXPECT_TRUE(sink.shown[View::Small].empty());
    EXPECT_TRUE(waits.pauses().empty());
}

// A stream that accepts the connection and never sends: the run's open ends within the
// time-out, the operator is told, and Stop then ends the run.
TEST_F(RunFixture, ADeadStreamEndsItsOpenWithinTheTimeout)
{
    detection::testing::DeadStream stream;
    ASSERT_TRUE(stream.listening());
    detection::testing::DeadStream::warmUpCaptureBackEnds();
    texts.source = stream.url();
    state.small.video = true;
    // 300 ms for both capture time-outs; openLimit below is derived from the same pair.
    const detection::CaptureTimeouts timeouts{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
    AnalysisRun run(texts, state, sink, detection::captureFrameSources(timeouts), waits);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.start());
    EXPECT_LT(std::chrono::steady_clock::now() - began, detection::testing::DeadStream::openLimit(timeouts));
    // A zero wait: the worker's open has already connected by the time start returns.
    EXPECT_TRUE(stream.waitForClient(std::chrono::milliseconds(0)));
    EXPECT_EQ(sink.sourceNotOpened, 1);
    // From here any pause acts as Stop, so the next step ends the run.
    waits.duringPause = [this](std::chrono::milliseconds) { waits.requestStop(); };
    EXPECT_FALSE(run.step());
    run.finish();
    EXPECT_TRUE(sink.shown[View::Small].empty());
}


// The same unreadable cascade twice. With detection off, all three frames are shown and nothing
// fails. With detection on, the run fails at the first detection, inside processView and before
// showView, so nothing is shown.
TEST_F(RunFixture, GarbageCascadeEndsTheRunOnlyWhenDetecting)
{
    QFile garbage(m_folder.filePath("garbage.xml"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Bytes that no cascade parser accepts.
    garbage.write("this is no cascade\n\x01\x02");
    garbage.close();
    texts.cascade = garbage.fileName();
    state.small.video = true;

    runToEnd(fake(movingFaces(3)));
    EXPECT_TRUE(sink.failures.empty());
    EXPECT_EQ(sink.shown[View::Small].size(), 3u);

    Sink detecting;
    RecordingWaits detectingWaits; // the next run's: the last one's Stop is behind it
    state.small.detection = true;
    AnalysisRun run(texts, state, detecting, fake(movingFaces(3)), detectingWaits);
    run.run();
    ASSERT_EQ(detecting.failures, std::vector<RunFailure>{RunFailure::CascadeDoesNotLoad});
    EXPECT_FALSE(detecting.failureMessage.isEmpty());
    EXPECT_TRUE(detecting.shown[View::Small].empty());
    // The operator's text for this failure.
    EXPECT_EQ(failureText(RunFailure::CascadeDoesNotLoad), "No can do! Cascade does not load.");
}

// A cascade whose first node names a feature far beyond the file's features crashed the worker
// inside OpenCV's detector: it is now a cascade that does not load.
TEST_F(RunFixture, CascadeWithAFeatureIndexOutOfRangeDoesNotLoad)
{
    QFile original(detection::testing::haarFaceCascade());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    // The first node that uses feature 0 after the internal-nodes tag; its seven characters are
    // replaced below.
    const qsizetype first = text.indexOf("0 -1 0 ", text.indexOf("<internalNodes>"));
    ASSERT_GT(first, 0);
    // The node now names feature 2000000000, far past the file's feature list.
    text.replace(first, 7, "0 -1 2000000000 ");
    QFile damaged(m_folder.filePath("damaged.xml"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(text);
    damaged.close();
    texts.cascade = damaged.fileName();
    state.small.video = true;
    state.small.detection = true;

    AnalysisRun run(texts, state, sink, fake(movingFaces(3)), waits);
    run.run();
    ASSERT_EQ(sink.failures, std::vector<RunFailure>{RunFailure::CascadeDoesNotLoad});
    // The load's message names the feature, and processView prefers it over the detector's.
    EXPECT_TRUE(sink.failureMessage.contains("uses feature 2000000000")) << sink.failureMessage.toStdString();
    EXPECT_TRUE(sink.shown[View::Small].empty());
}

// A still image as the source. It is shown once, captioned with RunState's defaults, and the fake
// source on the same path adds no frame and no notice.
TEST_F(RunFixture, StillSourceShowsTheImageFirst)
{
    const cv::Mat face = drawnFace();
    const QString still = m_folder.filePath("face.png");
    ASSERT_TRUE(cv::imwrite(still.toStdString(), face));
    // Backslashes in place of slashes; the still must still be found.
    texts.source = QString(still).replace('/', '\\');
    state.small.video = true;
    // The source opened on the same path gives nothing further.
    runToEnd(fake({}, 0, false));
    ASSERT_EQ(sink.shown[View::Small].size(), 1u);
    EXPECT_EQ(sink.sourceNotOpened, 0);
    cv::Mat expected = viewOf(face, {320, 240});
    // 1.05 and 2 are RunState's starting scale factor and neighbours.
    ASSERT_TRUE(detection::drawCaption(expected, detection::captionText(kFaceCascade, 1.05, 2),
                                       detection::CaptionLayout::Small));
    EXPECT_EQ(cv::norm(sink.shown[View::Small][0], expected, cv::NORM_INF), 0.0);
}

TEST_F(RunFixture, UnreadableStillEndsTheRun)
{
    // A still path that names no file ends the run with StillUnreadable.
    texts.source = m_folder.filePath("missing.png");
    state.small.video = true;
    runToEnd(fake({}, 0, false));
    EXPECT_EQ(sink.failures, std::vector<RunFailure>{RunFailure::StillUnreadable});
    EXPECT_EQ(failureText(RunFailure::StillUnreadable), "No can do! Still image cannot be read.");
}

// Two record folders that cannot hold a recording: one that does not exist and a plain file. Each
// gives one refusal over four frames, while all four frames are still shown.
TEST_F(RunFixture, MissingRecordFolderIsReportedOnceAndNothingIsLeft)
{
    QFile blocker(m_folder.filePath("file-not-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const QString& folder : {m_folder.filePath("missing"), blocker.fileName()}) {
        Sink local;
        state.setRecordFolder(folder);
        state.small.video = true;
        state.small.recording = true;
        AnalysisRun run(texts, state, local, fake(movingFaces(4)), waits);
        ASSERT_TRUE(run.start());
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(run.step());
        run.finish();
        ASSERT_EQ(local.refused.size(), 1u) << folder.toStdString();
        EXPECT_EQ(local.refused[0], std::make_pair(View::Small, folder));
        EXPECT_EQ(local.shown[View::Small].size(), 4u);
    }
    // No recording file and no folder is left behind: only the blocker file remains.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"file-not-folder"});
}

namespace {
struct AviFacts {
    int frames = 0;
    double fps = 0;
    cv::Size size;
};
// Reads a recording back through the FFmpeg backend, counting frames and keeping the last frame's
// size. It returns zeros when the file does not open.
AviFacts readBack(const QString& path)
{
    AviFacts facts;
    cv::VideoCapture capture(path.toStdString(), cv::CAP_FFMPEG);
    if (!capture.isOpened())
        return facts;
    facts.fps = capture.get(cv::CAP_PROP_FPS);
    cv::Mat frame;
    while (capture.read(frame)) {
        facts.size = frame.size();
        ++facts.frames;
    }
    return facts;
}
// Runs the helper script on the file and parses its standard output as a JSON object. It returns
// an empty object on time-out.
QJsonObject aviHeaders(const QString& path)
{
    QProcess python;
    python.start("python3", {QStringLiteral(VORANDEL_SOURCE_DIR "/analyzer/tests/avi_headers.py"), path});
    if (!python.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(30))))
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
} // namespace

// An 8-frame 640 x 480 video at 25 fps, with the small view recording from the start.
TEST_F(RunFixture, RecordingOfAGeneratedVideo)
{
    constexpr int kFrames = 8;
    const QString video = m_folder.filePath("source/clip.avi");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(video).path()));
    ASSERT_TRUE(detection::samples::writeFaceVideo(video.toStdString(), kFrames, {640, 480}, 25.0));
    const QString recordFolder = m_folder.filePath("rec");
    ASSERT_TRUE(QDir().mkpath(recordFolder));
    state.setRecordFolder(recordFolder);
    texts.source = video;
    state.small.video = state.large.video = true;
    state.small.detection = true;
    state.small.recording = true;
    runToEnd(detection::openCaptureFrameSource);

    ASSERT_TRUE(sink.failures.empty()) << sink.failureMessage.toStdString();
    EXPECT_EQ(sink.shown[View::Small].size(), std::size_t(kFrames));
    const QStringList files = QDir(recordFolder).entryList({"*.avi"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The name begins with the cascade's base name, then the time stamp.
    EXPECT_TRUE(files[0].startsWith("haarcascade_frontalface_default 20")) << files[0].toStdString();
    // Closed once, by finishWork at run end.
    ASSERT_EQ(sink.closed.size(), 1u);

    const QString path = QDir(recordFolder).filePath(files[0]);
    const AviFacts facts = readBack(path);
    // 7, not 8: the frame on which the recording opens is not written.
    EXPECT_EQ(facts.frames, kFrames - 1);
    EXPECT_EQ(facts.size, cv::Size(320, 240));
    // The source's 25 fps goes into the file; 1000000 / 25 gives the 40000 microseconds per frame
    // checked below.
    EXPECT_DOUBLE_EQ(facts.fps, 25.0);

    const QJsonObject headers = aviHeaders(path);
    EXPECT_EQ(headers.value("handler").toString(), "MJPG");
    EXPECT_EQ(headers.value("width").toInt(), 320);
    EXPECT_EQ(headers.value("height").toInt(), 240);
    EXPECT_EQ(headers.value("microSecPerFrame").toInt(), 40000);
    EXPECT_EQ(headers.value("totalFrames").toInt(), kFrames - 1);
}

// Traced as: step 1 opens, step 2 writes 1 frame, step 3 writes a second and closes, step 4 opens
// another, step 5 writes 1. That gives files of 2 and 1 frames.
TEST_F(RunFixture, RecordingOffAndOnGivesASecondFile)
{
    state.small.video = true;
    state.small.recording = true;
    AnalysisRun run(texts, state, sink, fake(movingFaces(8)), waits);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.step()); // opens
    ASSERT_TRUE(run.step()); // writes 1
    state.small.recording = false;
    ASSERT_TRUE(run.step()); // writes 2, closes
    state.small.recording = true;
    ASSERT_TRUE(run.step()); // opens the second
    ASSERT_TRUE(run.step());
    run.finish();
    ASSERT_EQ(sink.opened.size(), 2u);
    ASSERT_EQ(sink.closed.size(), 2u);
    // Both open in the same second, so the second file gets a suffix and the two paths differ.
    EXPECT_NE(sink.opened[0].second, sink.opened[1].second);
    EXPECT_EQ(recordings().size(), 2);
    EXPECT_EQ(readBack(sink.opened[0].second).frames, 2);
    EXPECT_EQ(readBack(sink.opened[1].second).frames, 1);
}

// Both a zero and a NaN source rate record at 30 fps. The large view records at 640 x 480; the
// first step opens the file and the second writes one frame.
TEST_F(RunFixture, ZeroOrNanFramesPerSecondRecordsAtThirty)
{
    for (const double fps : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        Sink local;
        state.large.video = true;
        state.large.recording = true;
        AnalysisRun run(texts, state, local, fake(movingFaces(3), fps), waits);
        ASSERT_TRUE(run.start());
        EXPECT_EQ(run.recordingFrameRate(), 30);
        ASSERT_TRUE(run.step());
        ASSERT_TRUE(run.step());
        run.finish();
        ASSERT_EQ(local.opened.size(), 1u);
        const AviFacts facts = readBack(local.opened[0].second);
        EXPECT_DOUBLE_EQ(facts.fps, 30.0);
        EXPECT_EQ(facts.size, cv::Size(640, 480));
    }
}

TEST(Recorder, NamesAndSameSecondSuffixes)
{
    const QDateTime at(QDate(2026, 12, 13), QTime(15, 16, 17));
    // Backslash and slash cascade paths both cut to the base name "faces".
    EXPECT_EQ(recordingFileName("D:/rec", "C:\\c\\faces.xml", at), "D:/rec/faces 2026-12-13 15-16-17.avi");
    EXPECT_EQ(recordingFileName("/rec", "D:/cascades/faces.xml", at), "/rec/faces 2026-12-13 15-16-17.avi");

    QTemporaryDir folder;
    auto first = CreateRecorder(folder.path(), "faces.xml", {320, 240}, 25, at);
    auto second = CreateRecorder(folder.path(), "faces.xml", {640, 480}, 25, at);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(first->path()).fileName(), "faces 2026-12-13 15-16-17.avi");
    EXPECT_EQ(QFileInfo(second->path()).fileName(), "faces 2026-12-13 15-16-17 (2).avi");
    // Closing does not free the name: the file stays on disk, so the next one takes " (3)".
    first->close();
    // The closed file is still on disk, so its name stays taken.
    auto third = CreateRecorder(folder.path(), "faces.xml", {320, 240}, 25, at);
    ASSERT_TRUE(third);
    EXPECT_EQ(QFileInfo(third->path()).fileName(), "faces 2026-12-13 15-16-17 (3).avi");
}

// A source that never opens and counts its read attempts. The counter is atomic because the worker
// thread writes it.
TEST(AnalysisControllerTest, StopEndsABackingOffRunAndShutdownJoins)
{
    RunState state;
    const RunTexts texts{"never-there.avi", kFaceCascade};
    state.small.video = true;
    Sink sink;
    std::atomic<int> reads{0};
    struct Counting : FrameSource {
        std::atomic<int>& reads;
        explicit Counting(std::atomic<int>& r) : reads(r) {}
        bool opened() const override { return false; }
        bool read(cv::Mat&) override { ++reads; return false; }
        bool grab() override { return false; }
        double framesPerSecond() override { return 0; }
    };
    AnalysisController controller(state, sink, [&](const detection::Source&) { return std::make_unique<Counting>(reads); });
    EXPECT_TRUE(controller.start(texts).started);
    EXPECT_TRUE(state.running.load());
    // Waits until the worker has given its notice, so the run is surely backing off before Stop.
    ASSERT_TRUE(platform::testing::waitUntil([&] { return sink.sourceNotOpened == 1; }, "the notice"));
    controller.stop();
    EXPECT_TRUE(controller.start(texts).started); // waits for the first worker before the second begins
    controller.shutdown();
    EXPECT_FALSE(controller.workerActive());
    EXPECT_FALSE(state.running.load());
    EXPECT_GE(sink.sourceNotOpened, 1);
    EXPECT_FALSE(controller.start(texts).started); // nothing starts after shutdown
    EXPECT_FALSE(controller.workerActive());
}

namespace {
// A camera that answers only once the test lets it: the worker is surely inside a read while
// the next Start waits for it.
struct Held : FrameSource {
    std::atomic<bool>& answer;
    explicit Held(std::atomic<bool>& a) : answer(a) {}
    bool opened() const override { return true; }
    bool read(cv::Mat& frame) override
    {
        // Blocks the worker inside its read until the test sets `answer`.
        EXPECT_TRUE(platform::testing::waitUntilWithEventsHeld([this] { return answer.load(); }, "the answer"));
        // A uniform 320 x 240 three-channel frame once released.
        frame = cv::Mat(240, 320, CV_8UC3, cv::Scalar::all(90));
        return true;
    }
    bool grab() override { return false; }
    double framesPerSecond() override { return 15; }
};
} // namespace

// The posted lambda runs while the outer Start waits for the stopped worker with events flowing.
// It releases the held read, tries a nested Start, which is refused, and then shuts down, so the
// outer Start also gives up.
TEST(AnalysisControllerTest, StartOrCloseDuringTheWaitForTheLastWorkerIsSafe)
{
    RunState state;
    const RunTexts texts{"slow.avi", kFaceCascade}; // Start refuses a run without a cascade
    state.small.video = true;
    Sink sink;
    // A camera that answers only once the test lets it: the worker is surely inside a read
    // while the second Start waits for it.
    std::atomic<bool> answer{false};
    AnalysisController controller(state, sink, [&](const detection::Source&) { return std::make_unique<Held>(answer); });
    ASSERT_TRUE(controller.start(texts).started);
    controller.stop();

    // While the second Start waits for the first worker, events flow: a further Start is
    // refused, and a close (shutdown) makes the waiting Start give up.
    bool nestedStart = true;
    QObject context;
    platform::postTo(&context, [&] {
        answer = true;
        nestedStart = controller.start(texts).started;
        controller.shutdown();
    });
    EXPECT_FALSE(controller.start(texts).started);
    EXPECT_FALSE(nestedStart);
    EXPECT_FALSE(controller.workerActive());
}

// A Stop pressed while Start waits for the stopped run to finish its frame cancels that Start:
// it was lost before, and the new run started anyway.
TEST(AnalysisControllerTest, StopDuringTheWaitForTheLastWorkerCancelsThatStart)
{
    RunState state;
    const RunTexts texts{"slow.avi", kFaceCascade}; // Start refuses a run without a cascade
    state.small.video = true;
    Sink sink;
    std::atomic<bool> answer{false};
    std::atomic<int> opens{0};
    AnalysisController controller(state, sink, [&](const detection::Source&) {
        ++opens;
        return std::make_unique<Held>(answer);
    });
    ASSERT_TRUE(controller.start(texts).started);
    ASSERT_TRUE(platform::testing::waitUntil([&] { return opens.load() == 1; }, "the first run opens its source"));
    controller.stop();

    QObject context;
    platform::postTo(&context, [&] {
        controller.stop(); // pressed while the next Start waits
        answer = true;
    });
    EXPECT_FALSE(controller.start(texts).started);
    EXPECT_FALSE(controller.workerActive());
    EXPECT_FALSE(state.running.load());
    EXPECT_EQ(opens.load(), 1) << "no second run";

    // The next Start, with nothing to wait for, runs as usual.
    EXPECT_TRUE(controller.start(texts).started);
    EXPECT_TRUE(state.running.load());
    ASSERT_TRUE(platform::testing::waitUntil([&] { return opens.load() == 2; }, "the second run opens its source"));
    controller.shutdown();
    EXPECT_FALSE(controller.workerActive());
}

// Stop and close while the worker is inside the open of a dead stream: the worker ends as
// soon as its open gives up, with no notice, and closing waits no longer than that.
TEST(AnalysisControllerTest, CloseDuringTheOpenOfADeadStreamWaitsOnlyForItsTimeout)
{
    detection::testing::DeadStream stream;
    ASSERT_TRUE(stream.listening());
    detection::testing::DeadStream::warmUpCaptureBackEnds();
    RunState state;
    const RunTexts texts{stream.url(), kFaceCascade};
    state.small.video = true;
    Sink sink;
    const detection::CaptureTimeouts timeouts{std::chrono::milliseconds(500), std::chrono::milliseconds(500)};
    AnalysisController controller(state, sink, detection::captureFrameSources(timeouts));
    ASSERT_TRUE(controller.start(texts).started);
    ASSERT_TRUE(stream.waitForClient(platform::testing::scaled(platform::testing::kDefaultWait))); // the worker is inside its open
    const auto began = std::chrono::steady_clock::now();
    controller.stop();
    controller.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - began, detection::testing::DeadStream::openLimit(timeouts));
    EXPECT_FALSE(controller.workerActive());
    // Delivers anything posted, so a late notice would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.sourceNotOpened, 0);
    EXPECT_TRUE(sink.failures.empty());
}

// Start's checks, in the window's order, before anything starts: the window is told what to
// show only once the texts pass, and the run keeps the texts and the source factory it
// started with, whatever is set after.
TEST(AnalysisControllerTest, StartChecksTheTextsThenRunsOnWhatItTook)
{
    RunState state;
    Sink sink;
    std::atomic<int> firstOpens{0}, laterOpens{0};
    AnalysisController controller(state, sink, [&](const detection::Source&) {
        ++firstOpens;
        return std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({}));
    });
    int accepted = 0;
    const auto countAccepted = [&] { ++accepted; };

    const struct {
        RunTexts texts;
        const char* refusal;
    } refusals[] = {
        {{"", kFaceCascade}, "No can do! No source specified."},
        {{"clip.avi", ""}, "No can do! No cascade specified."},
        {{"", ""}, "No can do! No source specified."},
    };
    for (const auto& r : refusals) {
        const detection::StartOutcome outcome = controller.start(r.texts, countAccepted);
        EXPECT_FALSE(outcome.started) << r.refusal;
        EXPECT_EQ(outcome.refusal, r.refusal);
        EXPECT_FALSE(state.running.load());
        EXPECT_FALSE(state.small.video || state.large.video);
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(controller.workerActive());

    const detection::StartOutcome started = controller.start({"clip.avi", kFaceCascade}, countAccepted);
    EXPECT_TRUE(started.started);
    EXPECT_TRUE(started.refusal.isEmpty());
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(state.running.load());
    EXPECT_TRUE(state.small.video && state.large.video);
    // Set after the run began: only later runs use it, and the one running keeps the factory it
    // started with.
    controller.setFrameSourceFactory([&](const detection::Source&) {
        ++laterOpens;
        return std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({}));
    });

    // Refused while the first run is running, before `accepted` is called again.
    const detection::StartOutcome second = controller.start({"clip.avi", kFaceCascade}, countAccepted);
    EXPECT_FALSE(second.started);
    EXPECT_EQ(second.refusal, "No can do! Analyzer is already running.");
    EXPECT_EQ(accepted, 1);

    ASSERT_TRUE(platform::testing::waitUntil([&] { return firstOpens.load() == 1; }, "the run opens its source"));
    controller.shutdown();
    // The running run opened through the first factory only.
    EXPECT_EQ(laterOpens.load(), 0);
    EXPECT_FALSE(controller.workerActive());
}

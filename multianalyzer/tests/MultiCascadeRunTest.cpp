// Nimbrel's run: its detections against OpenCV's own through Python, what follows from them
// (counts, lines, marks, chart values, recording), frame by frame, and its failures.
#include "multianalyzer/core/LiveSettings.h"
#include "multianalyzer/core/MultiCascadeRun.h"
#include "multianalyzer/core/SlotStats.h"
#include "multianalyzer/core/ValueChart.h"
#include "detection/testing/Samples.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/Marking.h"
#include "detection/testing/RunDriving.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

using namespace nimbrel;
using detection::testing::FakeFrameSource;

// Cascades from the OpenCV data folder whose path is set at build time through
// VORANDEL_OPENCV_DATA_DIR.
const QString kAlt2 = QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/haarcascades/haarcascade_frontalface_alt2.xml");
const QString kEye = QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/haarcascades/haarcascade_eye.xml");

using Found = detection::samples::Hits; // x, y, w, h, weight
using detection::samples::sortedHits;

// Writes raw bytes over any existing file; ASSERT_TRUE can only return from this void helper, so a
// failed open ends the helper, not the calling test.
void writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class Chart : public ValueChart {
public:
    // Keeps every value in arrival order so tests can compare it with the weights taken from the
    // detections.
    void AddValue(double value) override { values.push_back(value); }
    std::vector<double> values;
};

// Keeps what the run hands on.
class Sink : public RunSink {
public:
    void showFrame(const cv::Mat& bgra) override
    {
        ++frames;
        // copyTo gives the sink its own pixels, so later frames cannot change the kept first frame
        // through a shared cv::Mat buffer.
        if (frames == 1)
            bgra.copyTo(firstFrame);
        bgra.copyTo(lastFrame);
    }
    void showOverlayLines(const OverlayLines& lines) override { overlay.push_back(lines); }
    void notice(const RunNotice& notice) override { notices.push_back(notice); }
    void detectionsFound(int slot, const detection::Detections& found) override
    {
        // Detections arrive before their frame is shown, so frames is still the index of the frame
        // being detected: the first frame's detections go to entry 0.
        if (int(detections.size()) < frames + 1)
            detections.resize(std::size_t(frames + 1));
        detections[std::size_t(frames)][slot] = found;
        // afterSlot lets a test act, for example ask Stop or flip a setting, at the exact point
        // between one slot's detection and the next.
        if (afterSlot)
            afterSlot(slot);
    }

    int frames = 0;
    cv::Mat firstFrame, lastFrame;
    std::vector<OverlayLines> overlay;
    std::vector<RunNotice> notices;
    std::vector<std::map<int, detection::Detections>> detections; // per frame, per slot
    std::function<void(int slot)> afterSlot; // runs once a slot's detection of a frame is done
};

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The run takes plain pointers, so each one points at a chart owned by the fixture, which
        // outlives the run.
        for (std::size_t k = 0; k < charts.size(); ++k)
            chartPointers[k] = &charts[k];
    }

    // An eight-frame 640 x 480 video of the drawn face moving a few pixels per frame.
    QString faceVideo()
    {
        // The video is written once per test folder and reused on later calls in the same test.
        const QString path = folder.filePath("face.avi");
        if (!QFileInfo::exists(path)) {
            // EXPECT rather than ASSERT, because ASSERT may only be used in functions returning
            // void and this one returns the path.
            EXPECT_TRUE(detection::samples::writeFaceVideo(path.toStdString(), 8, cv::Size(640, 480), 25, 4));
        }
        return path;
    }

    MultiCascadeRun makeRun(const RunTexts& texts, detection::FrameSourceFactory source = detection::openCaptureFrameSource,
                            RecorderFactory recorder = noRecorder())
    {
        // Every run made here shares the fixture's settings, stats, charts, load, sink and waits,
        // so a second run in the same test sees what the first left in them.
        return MultiCascadeRun(texts, RunParts{settings, stats, chartPointers, load}, sink, std::move(source),
                               std::move(recorder), waits);
    }

    static RecorderFactory noRecorder()
    {
        // A recorder without a writer, so the run makes no file.
        return [](const QString&, double) { return SourceRecorder{}; };
    }
    RecorderFactory recorderInto(const QString& path)
    {
        // Opens the writer the same way CreateRecorder does, but at a fixed path in the test
        // folder, so the test can find the file and read it back.
        return [path](const QString&, double fps) {
            SourceRecorder r;
            r.folder = QFileInfo(path).path();
            r.recording = detection::openRecording(path, cv::Size(640, 480), detection::recordingFrameRate(fps),
                                                   {kAzpr, detection::kMjpg});
            r.path = r.recording ? r.recording->path() : path;
            return r;
        };
    }

    static detection::FrameSourceFactory fakeFrames(std::vector<cv::Mat> frames, bool opened = true)
    {
        // Each source opened plays the frames in order at 25 fps; opened false makes the source
        // fail to open.
        return detection::testing::sourcesOf(FakeFrameSource::inOrder(std::move(frames)), 25.0, opened);
    }

    QTemporaryDir folder;
    LiveSettings settings;
    SlotStatsTable stats;
    std::array<Chart, kSlotCount> charts;
    std::array<ValueChart*, kSlotCount> chartPointers{};
    SystemLoadMeasurement load;
    Sink sink;
    // The run's waits, with no clock: Stop, or a change of settings, comes during a wait where a
    // test says.
    detection::testing::RecordingWaits waits;
};

// ---------------------------------------------------------------------------------------
// Against OpenCV's own detections

QJsonArray pythonDetections(const QString& video, const QStringList& cascades)
{
    QProcess python;
    // Each argument after the video is a cascade path followed by ":scale:neighbours"; the output
    // is read as one JSON array with one entry per frame, each holding one list per cascade.
    python.start("/usr/bin/python3",
                 QStringList{QStringLiteral(VORANDEL_SOURCE_DIR "/multianalyzer/tests/detect_reference.py"), video} + cascades);
    // A timeout of 120 s or a non-zero exit records a failure with the script's error output and
    // returns an empty array, which then fails the frame count check.
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

Found fromJson(const QJsonArray& list)
{
    Found found;
    for (const auto& item : list) {
        const QJsonArray d = item.toArray();
        // Each detection is [x, y, w, h, weight]; sorting makes the comparison independent of the
        // order in which each side lists its hits.
        found.emplace_back(d[0].toInt(), d[1].toInt(), d[2].toInt(), d[3].toInt(), d[4].toDouble());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void expectSame(const Found& ours, const Found& theirs, const std::string& where)
{
    // The sizes are asserted first, so the loop never indexes past the shorter list.
    ASSERT_EQ(ours.size(), theirs.size()) << where;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(std::get<0>(ours[i]), std::get<0>(theirs[i])) << where;
        EXPECT_EQ(std::get<1>(ours[i]), std::get<1>(theirs[i])) << where;
        EXPECT_EQ(std::get<2>(ours[i]), std::get<2>(theirs[i])) << where;
        EXPECT_EQ(std::get<3>(ours[i]), std::get<3>(theirs[i])) << where;
        // The rectangles must match exactly; the weights only within 1e-9, which allows for
        // rounding.
        EXPECT_NEAR(std::get<4>(ours[i]), std::get<4>(theirs[i]), 1e-9) << where;
    }
}

TEST_F(RunFixture, DetectionsEqualOpenCvsAndEverythingFollowsFromThem)
{
    const QString video = faceVideo();
    // Only slots 0 and 2 are enabled here: the face cascade in slot 0 and the eye cascade in slot
    // 2.
    RunTexts texts{video, {kAlt2, {}, kEye, {}, {}, {}}};
    settings.slot(0).enabled = true;
    settings.slot(0).scaleFactor = 1.1;
    settings.slot(0).minNeighbours = 3;
    settings.slot(2).enabled = true;
    settings.slot(2).scaleFactor = 1.1;
    settings.slot(2).minNeighbours = 0;
    settings.dataToDesktop = true; // the lines come to the sink and leave the marks unhidden

    std::vector<cv::Mat> shown;
    // Keeps a clone of every shown frame, because the mark pixels are checked frame by frame after
    // the run has ended.
    class Keeping : public Sink {
    public:
        std::vector<cv::Mat>* shown = nullptr;
        void showFrame(const cv::Mat& bgra) override
        {
            Sink::showFrame(bgra);
            shown->push_back(bgra.clone());
        }
    };
    Keeping keeping;
    keeping.shown = &shown;
    MultiCascadeRun run(texts, RunParts{settings, stats, chartPointers, load}, keeping,
                        detection::openCaptureFrameSource, noRecorder(), waits);
    run.run();

    const QJsonArray reference = pythonDetections(
        video, {kAlt2 + ":1.1:3", kEye + ":1.1:0"});
    ASSERT_EQ(keeping.frames, 8);
    ASSERT_EQ(reference.size(), 8);
    // frameCounter counts the frames read, eight for this video.
    EXPECT_EQ(settings.frameCounter.load(), 8);
    ASSERT_EQ(keeping.notices.size(), 1u);
    EXPECT_EQ(keeping.notices[0].kind, RunNotice::Kind::EndOfSource);

    int high = 0, medium = 0, low = 0;
    std::vector<double> slot0Weights, slot2Weights;
    for (int f = 0; f < 8; ++f) {
        const auto& ours = keeping.detections[std::size_t(f)];
        const QJsonArray theirs = reference[f].toArray();
        expectSame(sortedHits(ours.at(0)), fromJson(theirs[0].toArray()), "frame " + std::to_string(f) + " slot 0");
        expectSame(sortedHits(ours.at(2)), fromJson(theirs[1].toArray()), "frame " + std::to_string(f) + " slot 2");

        // The frame's lines: slot 0's in the detector's order, then slot 2's.
        OverlayLines expected;
        for (int k : {0, 2}) {
            const detection::Detections& d = ours.at(k);
            for (std::size_t i = 0; i < d.size(); ++i) {
                const double w = d.levelWeights[i];
                // The expected line is a leading space, the cascade text, the weight with four
                // decimals, the scale factor with two, then the neighbours.
                expected.push_back({QString::asprintf(" %s %.04f sf 1.10 n %d", (k == 0 ? kAlt2 : kEye).toUtf8().constData(),
                                                      w, k == 0 ? 3 : 0),
                                    slotColour(k).display, true});
                (k == 0 ? slot0Weights : slot2Weights).push_back(w);
                // Only the eye slot's bands are tallied, to be compared with slot 2's statistics
                // below.
                if (k == 2) {
                    const auto band = detection::confidenceBand(w);
                    high += band == detection::ConfidenceBand::High;
                    medium += band == detection::ConfidenceBand::Medium;
                    low += band == detection::ConfidenceBand::Low;
                }
            }
        }
        const OverlayLines& lines = keeping.overlay[std::size_t(f)];
        ASSERT_EQ(lines.size(), expected.size()) << "frame " << f;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, expected[i].text);
            EXPECT_EQ(lines[i].dotColour, expected[i].dotColour);
        }

        // The last mark drawn in the frame: its rectangle in the slot's drawing colour, its dot
        // in the band's colour.
        const int k = ours.at(2).size() ? 2 : 0;
        const detection::Detections& d = ours.at(k);
        if (d.size() == 0)
            continue;
        // The checks use the last rectangle of the chosen slot, the mark drawn last in the frame.
        const cv::Rect r = d.rectangles.back();
        const cv::Mat& frame = shown[std::size_t(f)];
        const auto& drawing = slotColour(k).drawing;
        // The middle of the top edge is sampled, away from the dot at the corner.
        const cv::Vec4b edge = frame.at<cv::Vec4b>(r.y, r.x + r.width / 2);
        EXPECT_EQ(cv::Vec3b(edge[0], edge[1], edge[2]), cv::Vec3b(uchar(drawing[0]), uchar(drawing[1]), uchar(drawing[2])));
        const cv::Scalar band = detection::bandColour(detection::confidenceBand(d.levelWeights.back()));
        // The bottom-right corner pixel of the rectangle carries the band colour's dot.
        const cv::Vec4b dot = frame.at<cv::Vec4b>(r.y + r.height - 1, r.x + r.width - 1);
        EXPECT_EQ(cv::Vec3b(dot[0], dot[1], dot[2]), cv::Vec3b(uchar(band[0]), uchar(band[1]), uchar(band[2])));
        // The small dot on the corner, not the larger one inside it that the other programs
        // draw: the edges four pixels from the corner keep the rectangle's colour, where the
        // larger dot would have covered them.
        for (const cv::Point edgeNearTheDot : {cv::Point(r.x + r.width - 1, r.y + r.height - 5),
                                               cv::Point(r.x + r.width - 5, r.y + r.height - 1)}) {
            const cv::Vec4b pixel = frame.at<cv::Vec4b>(edgeNearTheDot);
            EXPECT_EQ(cv::Vec3b(pixel[0], pixel[1], pixel[2]),
                      cv::Vec3b(uchar(drawing[0]), uchar(drawing[1]), uchar(drawing[2])))
                << "frame " << f << " at " << edgeNearTheDot;
        }
    }
    // The face must be found in at least one frame for the slot 0 comparisons to mean anything.
    EXPECT_FALSE(slot0Weights.empty()) << "the face is found";
    EXPECT_GT(high, 0);
    EXPECT_GT(medium + low, 0) << "neighbours 0 gives weak eyes too";

    // The statistics must hold exactly the detections the sink saw, band by band, and the charts
    // must hold the same weights in the same order.
    const SlotStats eyes = stats.copy(2);
    EXPECT_EQ(eyes.high, high);
    EXPECT_EQ(eyes.medium, medium);
    EXPECT_EQ(eyes.low, low);
    EXPECT_EQ(eyes.total, int(slot2Weights.size()));
    EXPECT_EQ(stats.copy(0).total, int(slot0Weights.size()));
    EXPECT_EQ(charts[0].values, slot0Weights);
    EXPECT_EQ(charts[2].values, slot2Weights);
    // Slot 1 has no cascade and is off, so its chart gets nothing.
    EXPECT_TRUE(charts[1].values.empty());
}

TEST_F(RunFixture, TwoSlotsWithTheSameCascadeMarkEveryDetectionTwice)
{
    // Both slots run the same cascade with the same settings, so their counts, charts and hits
    // must be identical.
    RunTexts texts{faceVideo(), {kAlt2, kAlt2, {}, {}, {}, {}}};
    for (int k : {0, 1}) {
        settings.slot(k).enabled = true;
        settings.slot(k).scaleFactor = 1.1;
    }
    MultiCascadeRun run = makeRun(texts);
    run.run();
    EXPECT_GT(stats.copy(0).total, 0);
    EXPECT_EQ(stats.copy(0).total, stats.copy(1).total);
    EXPECT_EQ(stats.copy(0).high, stats.copy(1).high);
    EXPECT_EQ(charts[0].values, charts[1].values);
    for (const auto& frame : sink.detections)
        EXPECT_EQ(sortedHits(frame.at(0)), sortedHits(frame.at(1)));
}

// ---------------------------------------------------------------------------------------
// Recording

int countFrames(const QString& path, cv::Mat* first = nullptr)
{
    // Counts every frame FFmpeg can decode from the file; only the first one is copied out, and
    // only when asked.
    cv::VideoCapture capture(path.toStdString(), cv::CAP_FFMPEG);
    int frames = 0;
    cv::Mat frame;
    while (capture.read(frame)) {
        if (frames == 0 && first)
            frame.copyTo(*first);
        ++frames;
    }
    return frames;
}

double meanDifference(const cv::Mat& bgr, const cv::Mat& bgra, const cv::Rect& area)
{
    cv::Mat shown;
    // The shown frame is BGRA, so its alpha is dropped before it is compared with the recording's
    // BGR.
    cv::cvtColor(bgra, shown, cv::COLOR_BGRA2BGR);
    cv::Mat difference;
    cv::absdiff(bgr(area), shown(area), difference);
    const cv::Scalar mean = cv::mean(difference);
    // The mean difference over the three colour channels: 0 for identical areas, at most 255.
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// Pixels of the area whose blue, green and red are all above 200 (the face video's background
// is grey 128; text is drawn white, with smoothed edges).
int nearWhitePixels(const cv::Mat& image, const cv::Rect& area)
{
    cv::Mat bright;
    // The fourth bound covers all of 0 to 255, so the same test works on BGRA frames and, ignored
    // there, on BGR ones.
    cv::inRange(image(area), cv::Scalar(201, 201, 201, 0), cv::Scalar(255, 255, 255, 255), bright);
    return cv::countNonZero(bright);
}

// Pixels of the area whose blue, green and red are all below 55.
int nearBlackPixels(const cv::Mat& image, const cv::Rect& area)
{
    cv::Mat dark;
    cv::inRange(image(area), cv::Scalar(0, 0, 0, 0), cv::Scalar(54, 54, 54, 255), dark);
    return cv::countNonZero(dark);
}

// "Black" chosen between two frames: the first frame's detection line and performance line
// are white, the second's black, as the choice stands when each frame's lines are drawn.
TEST_F(RunFixture, LinesOnTheFrameTakeTheTextColourChosenAtThatFrame)
{
    settings.slot(0).enabled = true;
    const cv::Mat face = detection::samples::drawnFace();
    // With only slot 0 on, afterSlot runs once per frame: sink.frames is 0 while the first frame
    // is detected, so that frame is white and the second is not.
    sink.afterSlot = [this](int) { settings.white = sink.frames == 0; };
    MultiCascadeRun run = makeRun({"clip.avi", {kAlt2, {}, {}, {}, {}, {}}}, fakeFrames({face, face}));
    run.run();
    ASSERT_EQ(sink.frames, 2);
    ASSERT_EQ(sink.detections.size(), 2u);
    ASSERT_GT(sink.detections[1].at(0).size(), 0u) << "the face is found: the frame has a line";
    const cv::Mat& white = sink.firstFrame;
    const cv::Mat& black = sink.lastFrame;
    // The first detection line's band near the top left, and the performance line's band at the
    // bottom left of the 640 x 480 frame.
    const cv::Rect firstLine(17, 10, 300, 12), performanceLine(4, 466, 200, 13);

    // The same line at the same place on the same grey: where the white text makes a pixel
    // bright, the black text makes it dark.
    int bright = 0, notDark = 0;
    for (int y = firstLine.y; y < firstLine.y + firstLine.height; ++y)
        for (int x = firstLine.x; x < firstLine.x + firstLine.width; ++x)
            if (nearWhitePixels(white, cv::Rect(x, y, 1, 1)) == 1) {
                ++bright;
                const cv::Vec4b pixel = black.at<cv::Vec4b>(y, x);
                notDark += std::max({pixel[0], pixel[1], pixel[2]}) >= 60;
            }
    EXPECT_GT(bright, 20);
    EXPECT_EQ(notDark, 0) << "of " << bright;
    // Neither frame may carry the other colour's text in the line's band.
    EXPECT_EQ(nearWhitePixels(black, firstLine), 0);
    EXPECT_EQ(nearBlackPixels(white, firstLine), 0);

    EXPECT_GT(nearWhitePixels(white, performanceLine), 20);
    EXPECT_EQ(nearBlackPixels(white, performanceLine), 0);
    EXPECT_GT(nearBlackPixels(black, performanceLine), 20);
    EXPECT_EQ(nearWhitePixels(black, performanceLine), 0);
}

TEST_F(RunFixture, NoSlotOnPlaysWithThePerformanceLineAndRecordsEveryFrame)
{
    // Slot 0 has a cascade but is not enabled here; only the recorder is on.
    settings.recorder = true;
    const QString path = folder.filePath("plain.mov");
    MultiCascadeRun run = makeRun({faceVideo(), {kAlt2, {}, {}, {}, {}, {}}}, detection::openCaptureFrameSource,
                                  recorderInto(path));
    run.run();
    EXPECT_EQ(sink.frames, 8);
    for (const Chart& chart : charts)
        EXPECT_TRUE(chart.values.empty());
    EXPECT_EQ(stats.copy(0).total, 0);
    EXPECT_EQ(countFrames(path), 8);
    // The performance line is the only text: white pixels at its place, none at the lines'.
    EXPECT_GT(nearWhitePixels(sink.lastFrame, cv::Rect(4, 466, 200, 13)), 20);
    EXPECT_EQ(nearWhitePixels(sink.lastFrame, cv::Rect(0, 0, 320, 60)), 0);
}

TEST_F(RunFixture, RecordingIsTheShownFrameTheRightWayUpWithLinesMeantForTheDesktop)
{
    RunTexts texts{faceVideo(), {kAlt2, {}, {}, {}, {}, {}}};
    settings.slot(0).enabled = true;
    settings.recorder = true;
    settings.dataToDesktop = true;
    const QString path = folder.filePath("lines.mov");
    MultiCascadeRun run = makeRun(texts, detection::openCaptureFrameSource, recorderInto(path));
    run.run();

    cv::Mat first;
    ASSERT_EQ(countFrames(path, &first), 8);
    ASSERT_EQ(first.size(), cv::Size(640, 480));
    ASSERT_FALSE(sink.overlay.empty());
    ASSERT_FALSE(sink.overlay[0].empty()) << "the face is found in the first frame";
    // The bottom rows (below the lines, apart from the performance line) match: not flipped.
    EXPECT_LT(meanDifference(first, sink.firstFrame, cv::Rect(0, 300, 640, 160)), 6.0);
    // The line's place differs: the recording carries the lines the window does not show.
    EXPECT_GT(meanDifference(first, sink.firstFrame, cv::Rect(5, 10, 300, 12)), 6.0);
    // The performance line stays at the bottom of the recording.
    EXPECT_GT(nearWhitePixels(first, cv::Rect(4, 466, 200, 13)), 20);
}

TEST_F(RunFixture, ManyDetectionsGiveLinesDownToTheBottomOfTheFrame)
{
    settings.slot(0).enabled = true;
    settings.slot(0).minNeighbours = 0; // every raw hit of the face: more lines than the frame holds
    MultiCascadeRun run = makeRun({"clip.avi", {kAlt2, {}, {}, {}, {}, {}}},
                                  fakeFrames({detection::samples::drawnFace()}));
    run.run();
    ASSERT_EQ(sink.frames, 1);
    // Each hit gives one chart value, so the chart and the slot's total agree however many lines
    // there are.
    EXPECT_GE(stats.copy(0).total, 40);
    EXPECT_EQ(int(charts[0].values.size()), stats.copy(0).total);
    // Lines fill the left of the frame to the performance line; the face is never near white.
    EXPECT_GT(nearWhitePixels(sink.lastFrame, cv::Rect(17, 430, 150, 30)), 20);
}

TEST_F(RunFixture, SegmentationChangesThePictureButNotTheDetections)
{
    settings.slot(0).enabled = true;
    const cv::Mat face = detection::samples::drawnFace();
    MultiCascadeRun plain = makeRun({"clip.avi", {kAlt2, {}, {}, {}, {}, {}}}, fakeFrames({face}));
    plain.run();
    ASSERT_EQ(sink.detections.size(), 1u);
    const Found unsegmented = sortedHits(sink.detections[0].at(0));
    ASSERT_FALSE(unsegmented.empty());
    const cv::Mat plainFrame = sink.lastFrame.clone();

    // The second run gets its own sink and waits so its frames and detections are not mixed with
    // the first run's; the statistics table is shared.
    Sink segmentedSink;
    detection::testing::RecordingWaits segmentedWaits;
    settings.segmentation = true;
    MultiCascadeRun segmented(RunTexts{"clip.avi", {kAlt2, {}, {}, {}, {}, {}}},
                              RunParts{settings, stats, chartPointers, load}, segmentedSink, fakeFrames({face}),
                              noRecorder(), segmentedWaits);
    segmented.run();
    ASSERT_EQ(segmentedSink.detections.size(), 1u);
    // Segmentation must leave the detections exactly as they were, hit for hit.
    EXPECT_EQ(sortedHits(segmentedSink.detections[0].at(0)), unsegmented);
    // The grey background is the background marker's region: black once segmented.
    EXPECT_EQ(plainFrame.at<cv::Vec4b>(240, 600), cv::Vec4b(128, 128, 128, 255));
    const cv::Vec4b background = segmentedSink.lastFrame.at<cv::Vec4b>(240, 600);
    EXPECT_EQ(cv::Vec3b(background[0], background[1], background[2]), cv::Vec3b(0, 0, 0));
}

TEST_F(RunFixture, FramesWithoutDetectionsSendAnEmptyOverlay)
{
    // A plain grey frame with no face gives no detection.
    const cv::Mat blank(240, 320, CV_8UC3, cv::Scalar(128, 128, 128));
    settings.slot(0).enabled = true;
    settings.dataToDesktop = true;
    MultiCascadeRun run = makeRun({"clip.avi", {kAlt2, {}, {}, {}, {}, {}}},
                                  fakeFrames({detection::samples::drawnFace(), blank}));
    run.run();
    ASSERT_EQ(sink.overlay.size(), 2u);
    EXPECT_FALSE(sink.overlay[0].empty());
    // The empty list is still sent for the second frame, and the desktop overlay turns an empty
    // list into a fully transparent image.
    EXPECT_TRUE(sink.overlay[1].empty());
}

TEST_F(RunFixture, ARecorderThatDoesNotOpenIsReportedOncePerStretch)
{
    const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(1, 2, 3));
    settings.recorder = true;
    int frames = 0;
    auto source = [&](const detection::Source&) {
        auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({frame, frame, frame, frame}));
        fake->afterAccess = [&](long long n) {
            frames = int(n);
            settings.recorder = n != 2; // off for the third frame, on again for the fourth
        };
        return fake;
    };
    // A recorder with a folder but no writer, as when the recording cannot open; the notice names
    // that folder.
    MultiCascadeRun run = makeRun({"clip.avi", {}}, source, [](const QString&, double) {
        SourceRecorder r;
        r.folder = "/nowhere";
        return r;
    });
    run.run();
    EXPECT_EQ(sink.frames, 4);
    int reports = 0;
    for (const RunNotice& n : sink.notices)
        if (n.kind == RunNotice::Kind::CannotRecord) {
            ++reports;
            EXPECT_EQ(noticeText(n), "No can do! Cannot record to /nowhere.");
            EXPECT_FALSE(n.endsRun());
        }
    // The recorder is on, then off for one frame, then on again: two stretches, so two reports.
    EXPECT_EQ(reports, 2);
    // A failed recording never ends the run: the last notice is still the end of the source.
    EXPECT_EQ(sink.notices.back().kind, RunNotice::Kind::EndOfSource);
}

struct KeptCase {
    const char* name;
    bool sourceOpens;
    std::vector<int> recorderOnAt; // the frames (from 0) read while the recorder is on
    int framesKept;                // -1: no file is left
};

class RecordingKept : public RunFixture, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(RecordingKept, OnlyWhenItHoldsFrames)
{
    const KeptCase& c = GetParam();
    const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(1, 2, 3));
    auto source = [&](const detection::Source&) {
        auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({frame, frame, frame}), 25.0,
                                                      c.sourceOpens);
        fake->afterAccess = [&](long long n) {
            // n - 1 is the index of the frame just read; the recorder is on for that frame only
            // when the case lists the index.
            settings.recorder = std::count(c.recorderOnAt.begin(), c.recorderOnAt.end(), int(n - 1)) > 0;
        };
        return fake;
    };
    const QString path = folder.filePath("run.mov");
    MultiCascadeRun run = makeRun({"clip.avi", {}}, source, recorderInto(path));
    // start, step and finish are driven by hand so the recording can be checked as open before any
    // frame is read.
    run.start();
    ASSERT_TRUE(run.recorder().opened()) << "the recording opens at every start";
    ASSERT_TRUE(QFileInfo::exists(path));
    // Steps until the run reports that it is over.
    while (run.step()) {
    }
    // After finish the file is either gone or complete, whichever the case expects.
    run.finish();
    EXPECT_EQ(sink.frames, c.sourceOpens ? 3 : 0);
    if (c.framesKept < 0) {
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(QDir(folder.path()).entryList({"*.mov"}, QDir::Files).isEmpty());
    } else {
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(countFrames(path), c.framesKept);
    }
}

// Both the recorder off throughout and a source that never opens leave no file; otherwise the file
// keeps exactly the frames read while the recorder was on.
INSTANTIATE_TEST_SUITE_P(Runs, RecordingKept,
                         ::testing::Values(KeptCase{"RecorderOff", true, {}, -1},
                                           KeptCase{"SourceDoesNotOpen", false, {0, 1, 2}, -1},
                                           KeptCase{"RecorderOnForTheSecondFrame", true, {1}, 1},
                                           KeptCase{"RecorderOnThroughout", true, {0, 1, 2}, 3}),
                         [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Frame by frame

TEST_F(RunFixture, FrameByFrameReadsTheNextFrameOnlyAfterAnAdvance)
{
    const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(5, 5, 5));
    settings.frameByFrame = true;
    MultiCascadeRun run = makeRun({"clip.avi", {}}, fakeFrames({frame, frame, frame}));
    run.start();
    int waitsBeforeAdvance = 0;
    // The third wait sets the advance, so the step returns after exactly three pauses.
    waits.duringPause = [&](std::chrono::milliseconds) {
        if (++waitsBeforeAdvance == 3)
            settings.frameAdvance = true;
    };
    ASSERT_TRUE(run.step());
    EXPECT_EQ(settings.frameCounter.load(), 1);
    EXPECT_EQ(waits.pauses().size(), 3u) << "the run waited until the advance";
    EXPECT_FALSE(settings.frameAdvance.load()) << "the run takes the advance";

    // Stop during the next wait: the run ends without another read.
    waits.duringPause = [&](std::chrono::milliseconds) { waits.requestStop(); };
    EXPECT_FALSE(run.step());
    EXPECT_EQ(settings.frameCounter.load(), 2);
    EXPECT_EQ(sink.notices.back().kind, RunNotice::Kind::EndOfSource);
    // Once the run is over, step keeps returning false and reads nothing more.
    EXPECT_FALSE(run.step());
    EXPECT_EQ(settings.frameCounter.load(), 2);
}

TEST_F(RunFixture, AWaitCutShortByStopEndsTheRun)
{
    const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(5, 5, 5));
    settings.frameByFrame = true;
    waits.stopAt = 1; // every wait is cut short by Stop
    MultiCascadeRun run = makeRun({"clip.avi", {}}, fakeFrames({frame, frame}));
    run.run();
    // Only the first frame is read; its first wait is cut short by Stop, which ends the run.
    EXPECT_EQ(settings.frameCounter.load(), 1);
    EXPECT_EQ(waits.pauses().size(), 1u);
}

TEST_F(RunFixture, TurningFrameByFrameOffLetsTheVideoRunOn)
{
    const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(5, 5, 5));
    settings.frameByFrame = true;
    // The first wait turns frame by frame off, so the remaining frames play with no more pauses.
    waits.duringPause = [&](std::chrono::milliseconds) { settings.frameByFrame = false; };
    MultiCascadeRun run = makeRun({"clip.avi", {}}, fakeFrames({frame, frame, frame}));
    run.run();
    EXPECT_EQ(settings.frameCounter.load(), 3);
    EXPECT_EQ(waits.pauses().size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Stop

struct StopCase {
    const char* name;
    int askedDuring;   // the slot in whose detection Stop is asked; -1: during the frame's read
    int slotsDetected; // slots 0 .. slotsDetected - 1 detect in the frame
    int framesShown;
};

class StopBetweenSlots : public RunFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopBetweenSlots, EndsTheRunAfterTheSlotInWhichStopWasAsked)
{
    const StopCase& c = GetParam();
    const cv::Mat face = detection::samples::drawnFace();
    RunTexts texts{"clip.avi", {}};
    for (int k = 0; k < kSlotCount; ++k) {
        texts.cascades[std::size_t(k)] = kAlt2;
        settings.slot(k).enabled = true;
        // All six slots run the face cascade at scale factor 1.2 on the same picture, so each of
        // them detects.
        settings.slot(k).scaleFactor = 1.2;
    }
    auto source = [&](const detection::Source&) {
        auto fake = std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({face, face}));
        // With askedDuring -1, Stop is asked as the frame is read, before any slot runs.
        fake->afterAccess = [&](long long) {
            if (c.askedDuring < 0)
                waits.requestStop();
        };
        return fake;
    };
    // Stop is asked right after the named slot's detection, so that slot and every slot before it
    // have results for the frame.
    sink.afterSlot = [&](int slot) {
        if (slot == c.askedDuring)
            waits.requestStop();
    };
    MultiCascadeRun run = makeRun(texts, source);
    run.run();

    EXPECT_EQ(settings.frameCounter.load(), 1) << "no frame is read after Stop";
    std::vector<int> detected;
    if (!sink.detections.empty())
        for (const auto& [slot, found] : sink.detections[0])
            detected.push_back(slot);
    std::vector<int> expected;
    for (int k = 0; k < c.slotsDetected; ++k)
        expected.push_back(k);
    EXPECT_EQ(detected, expected);
    EXPECT_EQ(sink.frames, c.framesShown) << "a frame left half detected is not shown";
    for (int k = c.slotsDetected; k < kSlotCount; ++k) {
        EXPECT_EQ(stats.copy(k).total, 0) << "slot " << k;
        EXPECT_TRUE(charts[std::size_t(k)].values.empty()) << "slot " << k;
    }
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].kind, RunNotice::Kind::EndOfSource);
}

// The frame is shown only when Stop comes after the last slot; any earlier Stop drops the
// half-detected frame.
INSTANTIATE_TEST_SUITE_P(Slots, StopBetweenSlots,
                         ::testing::Values(StopCase{"DuringTheRead", -1, 0, 0}, StopCase{"DuringSlotOne", 0, 1, 0},
                                           StopCase{"DuringSlotThree", 2, 3, 0},
                                           StopCase{"DuringTheLastSlot", 5, 6, 1}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(RunFixture, AnEnabledSlotWithoutACascadeEndsTheRunWithItsNotice)
{
    const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(5, 5, 5));
    settings.slot(1).enabled = true;
    MultiCascadeRun run = makeRun({"clip.avi", {kAlt2, {}, {}, {}, {}, {}}}, fakeFrames({frame, frame}));
    run.run();
    ASSERT_EQ(sink.notices.size(), 1u);
    // The notice names the slot by word: the slot at index 1 is "Two".
    EXPECT_EQ(noticeText(sink.notices[0]), "No can do! Cascade Two does not load.");
    // A notice that ends the run on a failure lasts 2000 ms; the plain end of the source lasts
    // 4000 ms.
    EXPECT_EQ(noticeDurationMs(sink.notices[0]), 2000);
    EXPECT_EQ(sink.frames, 0);
}

TEST_F(RunFixture, ASlotThatIsOffNeverEndsTheRun)
{
    const QString garbage = folder.filePath("garbage.xml");
    // A cascade file cut off in the middle, which cannot load.
    writeText(garbage, "<?xml version=\"1.0\"?>\n<opencv_storage><cascade><stageType>BOOST</stag");
    const cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(5, 5, 5));
    settings.slot(0).enabled = true;
    MultiCascadeRun run = makeRun({"clip.avi", {kAlt2, garbage, "/no/such.xml", {}, {}, {}}},
                                  fakeFrames({frame, frame, frame}));
    run.run();
    // Slot 1's broken cascade is reported as not loaded, but it does not end the run because the
    // slot is off.
    EXPECT_TRUE(run.cascadeLoaded(0));
    EXPECT_FALSE(run.cascadeLoaded(1));
    EXPECT_EQ(sink.frames, 3);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].kind, RunNotice::Kind::EndOfSource);

    // Turned on during a run, it ends the run at the next frame.
    settings.slot(1).enabled = true;
    MultiCascadeRun second = makeRun({"clip.avi", {kAlt2, garbage, {}, {}, {}, {}}}, fakeFrames({frame, frame}));
    second.run();
    EXPECT_EQ(noticeText(sink.notices.back()), "No can do! Cascade Two does not load.");
}

TEST_F(RunFixture, ASourceThatDoesNotOpenEndsAtOnce)
{
    // A source that cannot open ends with the plain end notice, not with a failure notice.
    MultiCascadeRun run = makeRun({"/no/such/clip.avi", {}}, fakeFrames({}, false));
    run.run();
    EXPECT_EQ(sink.frames, 0);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(noticeText(sink.notices[0]), "End Of Source Data");
    EXPECT_EQ(noticeDurationMs(sink.notices[0]), 4000);
}

TEST_F(RunFixture, AnUnreadableStillEndsWithItsNotice)
{
    const QString path = folder.filePath("broken.png");
    writeText(path, "not a picture");
    // A file that is not a picture, under a still's name, ends with the still notice.
    MultiCascadeRun run = makeRun({path, {}}, fakeFrames({}, false));
    run.run();
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(noticeText(sink.notices[0]), "No can do! Still image cannot be read.");
}

TEST_F(RunFixture, AFrameOpenCvCannotConvertEndsWithTheOpenCvNotice)
{
    // A two-channel frame makes OpenCV raise an error on the first frame, which is never shown.
    const cv::Mat twoChannels(240, 320, CV_8UC2, cv::Scalar(7, 7));
    MultiCascadeRun run = makeRun({"clip.avi", {}}, fakeFrames({twoChannels, twoChannels}));
    run.run();
    EXPECT_EQ(sink.frames, 0);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(noticeText(sink.notices[0]), "No can do! Nimbrel stopped on an OpenCV error.");
    EXPECT_EQ(noticeDurationMs(sink.notices[0]), 2000);
    EXPECT_FALSE(sink.notices[0].openCvMessage.isEmpty()) << "OpenCV's text goes to the debug log";
}

TEST_F(RunFixture, AGreyStillPlaysAndIsSeenByTheCascade)
{
    const QString path = folder.filePath("grey.png");
    cv::Mat grey;
    // A one-channel image on disk, so the run has to play a grey still.
    cv::cvtColor(detection::samples::drawnFace(), grey, cv::COLOR_BGR2GRAY);
    ASSERT_TRUE(cv::imwrite(path.toStdString(), grey));
    settings.slot(0).enabled = true;
    // The fake source is closed, so the one frame shown comes from the still at path.
    MultiCascadeRun run = makeRun({path, {kAlt2, {}, {}, {}, {}, {}}}, fakeFrames({}, false));
    run.run();
    EXPECT_EQ(sink.frames, 1);
    EXPECT_GT(stats.copy(0).total, 0);
    EXPECT_EQ(sink.notices.back().kind, RunNotice::Kind::EndOfSource);
}

TEST(RunTexts, LinesAndThePerformanceLineKeepTheirFormats)
{
    // Forty identical lines; only the first is formatted.
    std::vector<DetectionLine> lines(40, DetectionLine{"c.xml", 0.5, 1.05, 3, 0});
    EXPECT_EQ(lineText(lines[0]), " c.xml 0.5000 sf 1.05 n 3");
    // With the second argument false, the leading space is left out.
    EXPECT_EQ(lineText(lines[0], false), "c.xml 0.5000 sf 1.05 n 3");
    // Six spaces separate the processor figure from the memory figure.
    EXPECT_EQ(performanceText({25, 63}), "Processor Load 25%      Memory Used 63%");
}

} // namespace

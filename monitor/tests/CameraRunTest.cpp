// A camera's run: start checks, the frame loop on real and fake streams, the newest frame
// of a live stream, a file played in order, a dropped stream opened again with back-off, how a
// camera ends, and stopping.
#include "MonitorTestSupport.h"
#include "TestReceiver.h"
#include "detection/SourceRule.h"
#include "detection/FrameSource.h"
#include "detection/testing/Samples.h"
#include "detection/testing/DeadStream.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/LiveStreams.h"
#include "detection/testing/RunDriving.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/CameraRun.h"
#include "platform/Threading.h"
#include "platform/testing/Wait.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>

#include <atomic>
#include <numeric>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using monitor::CameraRecord;
using monitor::CVideo;
using monitor::PaneStatus;
using detection::testing::sourcesOf; // a camera whose stream the test makes, frame by frame
using platform::testing::scaled;
using platform::testing::waitUntil;
using namespace std::chrono_literals;

namespace {


// The window's side of the hand-over, counting what arrives.
class RecordingViews : public monitor::CameraViewSink {
public:
    // A view as it arrived: when, and the number of the stamped frame it shows (-1: none).
    struct Shown {
        std::chrono::steady_clock::time_point at;
        long long stamp;
        long long newestRead; // what the stream had given by then (-1: not asked)
    };

    // Where the views learn the newest frame the stream has given; set before the run.
    void setNewestRead(std::shared_ptr<std::atomic<long long>> newest) { m_newestRead = std::move(newest); }

    void presentView(int pane, const cv::Mat& view) override
    {
        const Shown shown{std::chrono::steady_clock::now(), detection::testing::stampOf(view),
                          m_newestRead ? m_newestRead->load() : -1};
        std::lock_guard lock(m_lock);
        ++m_frames[pane];
        m_lastSize = view.size();
        m_shown.push_back(shown);
    }
    void presentStatus(int pane, PaneStatus status) override
    {
        std::lock_guard lock(m_lock);
        m_statuses.push_back({pane, status});
    }
    int frames(int pane) const
    {
        std::lock_guard lock(m_lock);
        const auto it = m_frames.find(pane);
        return it == m_frames.end() ? 0 : it->second;
    }
    std::vector<std::pair<int, PaneStatus>> statuses() const
    {
        std::lock_guard lock(m_lock);
        return m_statuses;
    }
    bool sawStatus(PaneStatus status) const
    {
        for (const auto& s : statuses())
            if (s.second == status)
                return true;
        return false;
    }
    std::vector<PaneStatus> statusSequence() const
    {
        std::vector<PaneStatus> sequence;
        for (const auto& s : statuses())
            sequence.push_back(s.second);
        return sequence;
    }
    std::vector<Shown> shown() const
    {
        std::lock_guard lock(m_lock);
        return m_shown;
    }

private:
    mutable std::mutex m_lock;
    std::map<int, int> m_frames;
    std::vector<std::pair<int, PaneStatus>> m_statuses;
    std::vector<Shown> m_shown;
    cv::Size m_lastSize;
    std::shared_ptr<std::atomic<long long>> m_newestRead;
};

// Connection strings the fakes stand behind: a stream address is live, an existing regular
// file is played in order.
const QString kLiveStream = QStringLiteral("rtsp://127.0.0.1:1/live");
QString regularFile(const QTemporaryDir& folder, const QString& name = QStringLiteral("clip.video"))
{
    const QString path = folder.path() + "/" + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("the fake plays it");
    return path;
}

// Pauses that take no time and keep what they were asked to wait; the camera's waits for a
// frame are its worker's own.
struct RecordedPauses {
    detection::testing::RecordingWaits kept;
    detection::RunWaitsFactory waits() const { return kept.onEachWorker(); }
    std::vector<std::chrono::milliseconds> list() const { return kept.pauses(); }
};

CameraRecord cameraRecord(int number, const QString& connection, const QString& cascade = monitor_testing::shortFaceCascade())
{
    CameraRecord record;
    record.setCameraName(QStringLiteral("Cam%1").arg(number));
    record.setCameraNumber(number);
    record.setConnectionString(connection);
    record.setCascadePath(cascade);
    record.setScaleFactor(1.2);
    record.setMinNeighbours(3);
    return record;
}

// A camera on a fake stream that drops out and comes back, its views recorded. Tests name its
// parts by plain references, not a structured binding: their waits' lambdas capture them, which
// clang 14 refuses for a binding.
struct FlakyCameraRun {
    FlakyCameraRun(const CameraRecord& record, std::vector<detection::testing::FlakyCamera::Opening> openings)
        : video(record)
    {
        camera.openings = std::move(openings);
        video.setViewSink(&views);
        video.runParts().openSource = camera.factory();
    }
    detection::testing::FlakyCamera camera;
    RecordingViews views;
    CVideo video; // last: its worker ends before the rest goes
};

int playableFrames(const QString& path)
{
    cv::VideoCapture capture(path.toStdString(), cv::CAP_FFMPEG);
    int frames = 0;
    cv::Mat frame;
    while (capture.isOpened() && capture.read(frame) && !frame.empty())
        ++frames;
    return frames;
}

QStringList recordingsIn(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({"*.avi"}, QDir::Files))
        paths << folder + "/" + name;
    return paths;
}

TEST(CameraRun, FourCamerasRunAtOnceAndLeavePlayableRecordings)
{
    QTemporaryDir folder;
    monitor_testing::TestReceiver receiver;
    ASSERT_TRUE(receiver.bound());
    RecordingViews views;
    std::vector<std::unique_ptr<CVideo>> videos;
    const cv::Size sizes[] = {{320, 240}, {1280, 720}, {320, 240}, {1280, 720}};
    for (int k = 0; k < 4; ++k) {
        const QString video = folder.path() + QStringLiteral("/source%1.avi").arg(k);
        ASSERT_TRUE(detection::samples::writeFaceVideo(video.toStdString(), 40, sizes[k], 25.0));
        CameraRecord record = cameraRecord(k, video);
        if (k % 2 == 0) {
            QDir(folder.path()).mkdir(QStringLiteral("rec%1").arg(k));
            record.setRecordingFolder(folder.path() + QStringLiteral("/rec%1").arg(k));
            record.setRecording(true);
        }
        auto camera = std::make_unique<CVideo>(record);
        camera->setTargets(receiver.targets());
        camera->setViewSink(&views);
        videos.push_back(std::move(camera));
    }
    for (auto& camera : videos)
        ASSERT_TRUE(camera->start());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int k = 0; k < 4; ++k)
                if (views.frames(k) < 5)
                    return false;
            return true;
        },
        "five frames in every pane"));
    for (auto& camera : videos)
        camera->requestStop();
    for (auto& camera : videos)
        camera->stopAndJoin();
    for (auto& camera : videos)
        EXPECT_FALSE(camera->running());
    for (int k : {0, 2}) {
        const QStringList files = recordingsIn(folder.path() + QStringLiteral("/rec%1").arg(k));
        ASSERT_EQ(files.size(), 1) << k;
        EXPECT_GE(playableFrames(files[0]), 5) << k;
    }
}

// Collects the Monitor's debug trace while it lives (from any thread).
class MonitorTrace {
public:
    MonitorTrace()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("vorandel.Monitor.debug=true"));
        s_current = this;
        m_previous = qInstallMessageHandler(&MonitorTrace::handle);
    }
    ~MonitorTrace()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    // The counts of the "dropped N frames" lines.
    std::vector<long long> droppedCounts() const
    {
        std::lock_guard lock(m_lock);
        std::vector<long long> counts;
        for (const QString& line : m_lines) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const qsizetype at = words.indexOf(QStringLiteral("dropped"));
            if (at >= 0 && at + 1 < words.size())
                counts.push_back(words[at + 1].toLongLong());
        }
        return counts;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (MonitorTrace* trace = s_current; trace && context.category
                                            && QByteArray(context.category) == "vorandel.Monitor") {
            std::lock_guard lock(trace->m_lock);
            trace->m_lines << text;
        }
    }
    static inline std::atomic<MonitorTrace*> s_current{nullptr};
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_lock;
    QStringList m_lines;
};

// A stream that sends a frame every 2 ms to a camera that detects more slowly: every view
// shows a frame sent after the view before it (less than one detection old), and the frames
// left out are counted in the trace. On a machine too busy for the test's stream to keep its
// pace, the stream itself falls behind its clock; the view then shows at least the newest
// frame the stream had given when the view before it was shown, so no queue stands between
// the stream and detection either way.
TEST(CameraRun, ALiveStreamShowsItsNewestFrameNeverAQueue)
{
    MonitorTrace trace;
    const detection::testing::PacedStream stream(2ms);
    CameraRecord record = cameraRecord(0, kLiveStream);
    record.setScaleFactor(1.05); // slower than the stream by far
    CVideo video(record);
    RecordingViews views;
    views.setNewestRead(stream.newestRead);
    video.setViewSink(&views);
    video.runParts().openSource = stream.factory();
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return views.shown().size() >= 25; }, "25 views"));
    video.stopAndJoin();

    const std::vector<RecordingViews::Shown> shown = views.shown();
    // What a thread may lag behind its stream on a busy machine, far less than the queue
    // that reading in order builds up over 25 detections.
    const auto slack = scaled(100ms) + stream.period;
    long long skipped = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_GE(shown[i].stamp, 0) << i;
        if (i == 0)
            continue;
        EXPECT_GT(shown[i].stamp, shown[i - 1].stamp) << i;
        // One frame of grace: the newest read may not yet be handed over.
        const bool sentSinceTheViewBefore = stream.sentAt(shown[i].stamp) >= shown[i - 1].at - slack;
        const bool newestGivenByTheViewBefore = shown[i].stamp >= shown[i - 1].newestRead - 1;
        EXPECT_TRUE(sentSinceTheViewBefore || newestGivenByTheViewBefore)
            << "view " << i << " shows frame " << shown[i].stamp << ", sent "
            << std::chrono::duration_cast<std::chrono::milliseconds>(shown[i - 1].at - stream.sentAt(shown[i].stamp)).count()
            << " ms before the view before it, when the stream had given frame " << shown[i - 1].newestRead;
        skipped += shown[i].stamp - shown[i - 1].stamp - 1;
    }
    EXPECT_GT(skipped, 0);
    long long traced = 0;
    for (const long long count : trace.droppedCounts())
        traced += count;
    EXPECT_GE(traced, skipped);
    EXPECT_EQ(views.statusSequence(), std::vector<PaneStatus>{PaneStatus::Live});
}

// A regular file is no stream: every frame in order, then "End of file", and no second opening.
TEST(CameraRun, AFilePlaysEveryFrameInOrderAndEndsAtItsEnd)
{
    QTemporaryDir folder;
    CVideo video(cameraRecord(2, regularFile(folder)));
    RecordingViews views;
    video.setViewSink(&views);
    std::vector<cv::Mat> frames;
    for (int k = 0; k < 30; ++k)
        frames.push_back(detection::testing::stampedFrame(k));
    std::atomic<int> opened{0};
    const auto inOrder = sourcesOf(detection::testing::FakeFrameSource::inOrder(frames));
    video.runParts().openSource = [&](const detection::Source& source) {
        ++opened;
        return inOrder(source);
    };
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return !video.running(); }, "the camera ends at the end of the file"));
    video.stopAndJoin();
    std::vector<long long> stamps;
    for (const auto& view : views.shown())
        stamps.push_back(view.stamp);
    std::vector<long long> expected(30);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(stamps, expected);
    EXPECT_EQ(opened.load(), 1);
    EXPECT_EQ(views.statusSequence(), (std::vector<PaneStatus>{PaneStatus::Live, PaneStatus::EndOfFile}));
    EXPECT_EQ(monitor::paneStatusText(PaneStatus::EndOfFile), QStringLiteral("End of file"));
}

// Frames, a drop, two tries that fail (one does not open, one opens and sends nothing),
// frames again, another drop, frames again: "No signal" in between, pauses of 1, 2 and 4 s
// between the tries, and the first pause again after frames came.
TEST(CameraRun, ADroppedStreamIsOpenedAgainWithGrowingPauses)
{
    FlakyCameraRun run(cameraRecord(1, kLiveStream), {{true, 4}, {false, 0}, {true, 0}, {true, 3}, {true, -1}});
    detection::testing::FlakyCamera& camera = run.camera;
    RecordingViews& views = run.views;
    CVideo& video = run.video;
    RecordedPauses pauses;
    video.runParts().waits = pauses.waits();
    video.runParts().feed.readRetry = detection::BackOff(1ms, 2ms);
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return camera.made->load() == 5 && *camera.delivered >= 4 + 3 + 10; },
                          "the fifth opening delivers"));
    const std::size_t shownBefore = views.shown().size();
    ASSERT_TRUE(waitUntil([&] { return views.shown().size() >= shownBefore + 3; }, "its frames are shown"));
    video.stopAndJoin();

    EXPECT_EQ(pauses.list(), (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms, 1000ms}));
    EXPECT_EQ(views.statusSequence(), (std::vector<PaneStatus>{PaneStatus::Live, PaneStatus::NoSignal, PaneStatus::Live,
                                                               PaneStatus::NoSignal, PaneStatus::Live}));
    EXPECT_EQ(camera.made->load(), 5);
}

// The schedule of a camera that never comes: 1, 2, 4, 8, 16 and then 20 s between tries.
TEST(CameraRun, ACameraThatIsDownTriesAgainUpToEveryTwentySeconds)
{
    FlakyCameraRun run(cameraRecord(3, kLiveStream), {{false, 0}});
    RecordingViews& views = run.views;
    CVideo& video = run.video;
    RecordedPauses pauses;
    video.runParts().waits = pauses.waits();
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return pauses.list().size() >= 8; }, "eight pauses"));
    video.stopAndJoin();
    const std::vector<std::chrono::milliseconds> expected = {1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 20000ms, 20000ms, 20000ms};
    const auto asked = pauses.list();
    EXPECT_EQ(std::vector<std::chrono::milliseconds>(asked.begin(), asked.begin() + 8), expected);
    EXPECT_EQ(views.statusSequence(), std::vector<PaneStatus>{PaneStatus::NoSignal});
    EXPECT_EQ(views.frames(3), 0);
}

TEST(CameraRun, StopDuringAPauseEndsTheCameraAtOnce)
{
    FlakyCameraRun run(cameraRecord(0, kLiveStream), {{false, 0}});
    detection::testing::FlakyCamera& camera = run.camera;
    RecordingViews& views = run.views;
    CVideo& video = run.video;
    video.runParts().feed.reconnect = detection::BackOff(60s, 60s);
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return views.sawStatus(PaneStatus::NoSignal); }, "No signal"));
    QElapsedTimer stopping;
    stopping.start();
    video.stopAndJoin(); // in its minute's pause
    EXPECT_LT(stopping.elapsed(), scaled(1000ms).count());
    EXPECT_EQ(camera.made->load(), 1);
}

// Switching recording off while the stream is away closes the recording at once, not after
// the pause.
TEST(CameraRun, NewSettingsReachACameraThatWaitsForItsStream)
{
    struct Recorder : monitor::FrameRecorder {
        explicit Recorder(std::atomic<int>& open) : m_open(open) { ++m_open; }
        ~Recorder() override { --m_open; }
        bool write(const cv::Mat&) override { return true; }
        std::atomic<int>& m_open;
    };
    std::atomic<int> openRecordings{0};
    CameraRecord record = cameraRecord(0, kLiveStream);
    record.setRecordingFolder(QStringLiteral("/recordings"));
    record.setRecording(true);
    FlakyCameraRun run(record, {{true, 3}, {false, 0}});
    detection::testing::FlakyCamera& camera = run.camera;
    RecordingViews& views = run.views;
    CVideo& video = run.video;
    video.runParts().recorders = [&](const QString&, int) { return std::make_unique<Recorder>(openRecordings); };
    video.runParts().feed.readRetry = detection::BackOff(1ms, 2ms);
    video.runParts().feed.reconnect = detection::BackOff(60s, 60s);
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return views.sawStatus(PaneStatus::NoSignal); }, "the stream is away"));
    EXPECT_EQ(openRecordings.load(), 1);
    record.setRecording(false);
    video.setRecord(record);
    ASSERT_TRUE(waitUntil([&] { return openRecordings.load() == 0; }, "the recording closes"));
    EXPECT_TRUE(video.running());
    EXPECT_EQ(camera.made->load(), 1); // still in its minute's pause
    video.stopAndJoin();
}

TEST(CameraRun, WithoutACascadePathItEndsAtOnceAndShowsNothing)
{
    CVideo video(cameraRecord(2, QStringLiteral("fake"), QString()));
    RecordingViews views;
    video.setViewSink(&views);
    bool opened = false;
    video.runParts().openSource = [&opened](const detection::Source&) {
        opened = true;
        return std::make_unique<detection::testing::FakeFrameSource>([](long long) { return cv::Mat(); });
    };
    ASSERT_TRUE(video.start());
    video.stopAndJoin();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(views.statuses().empty());
    EXPECT_EQ(views.frames(2), 0);
}

TEST(CameraRun, ACascadeThatDoesNotLoadEndsOnlyThisCameraVisibly)
{
    QTemporaryDir folder;
    const QString garbage = folder.path() + "/garbage.xml";
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<opencv_storage><cascade>not a cascade");
    }
    for (const QString& cascade : {garbage, folder.path() + "/missing.xml"}) {
        CVideo video(cameraRecord(3, QStringLiteral("fake"), cascade));
        RecordingViews views;
        video.setViewSink(&views);
        video.runParts().openSource = sourcesOf([](long long) { return detection::samples::drawnFace(); });
        ASSERT_TRUE(video.start());
        ASSERT_TRUE(waitUntil([&] { return !video.running(); }, "the camera ends"));
        video.stopAndJoin();
        const auto statuses = views.statuses();
        ASSERT_EQ(statuses.size(), 1u) << qPrintable(cascade);
        EXPECT_EQ(statuses[0], std::make_pair(3, PaneStatus::CascadeDoesNotLoad));
        EXPECT_EQ(views.frames(3), 0);
    }
}

TEST(CameraRun, AnOpenCvErrorMidRecordingStopsTheCameraAndFinishesTheFile)
{
    QTemporaryDir folder;
    CameraRecord record = cameraRecord(0, regularFile(folder));
    record.setRecordingFolder(folder.path());
    record.setRecording(true);
    CVideo video(record);
    RecordingViews views;
    video.setViewSink(&views);
    video.runParts().openSource = sourcesOf([](long long access) {
        if (access >= 6)
            CV_Error(cv::Error::StsError, "the stream broke");
        return detection::samples::drawnFace();
    });
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return !video.running(); }, "the camera ends"));
    video.stopAndJoin();
    EXPECT_TRUE(views.sawStatus(PaneStatus::OpenCvError));
    EXPECT_EQ(views.frames(0), 6);
    const QStringList files = recordingsIn(folder.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(playableFrames(files[0]), 6);
}

TEST(CameraRun, ADeadStreamEndsItsOpenWithinTheTimeOut)
{
    detection::testing::DeadStream dead;
    ASSERT_TRUE(dead.listening());
    CVideo video(cameraRecord(0, dead.url()));
    RecordingViews views;
    video.setViewSink(&views);
    const detection::CaptureTimeouts timeouts{300ms, 300ms};
    video.runParts().openSource = detection::captureFrameSources(timeouts);
    ASSERT_TRUE(video.start());
    ASSERT_TRUE(waitUntil([&] { return views.sawStatus(PaneStatus::NoSignal); }, "No signal"));
    EXPECT_TRUE(dead.waitForClient(0ms)); // the open did knock
    QElapsedTimer stopping;
    stopping.start();
    video.requestStop();
    video.stopAndJoin(); // in its pause, or in its next opening
    EXPECT_LT(stopping.elapsed(), detection::testing::DeadStream::openLimit(timeouts).count());
    EXPECT_EQ(views.frames(0), 0);
}

TEST(CameraRun, ConnectionStringsAreNamesNeverCameraIndexes)
{
    const struct {
        const char* given;
        const char* opened;
    } cases[] = {{"0", "0"}, {"\\\\server\\clips\\door.avi", "//server/clips/door.avi"}};
    for (const auto& c : cases) {
        const detection::Source source = detection::parseConnectionString(QString::fromLatin1(c.given));
        EXPECT_FALSE(source.isCamera);
        EXPECT_FALSE(source.isStill);
        EXPECT_EQ(source.path, c.opened);
    }
}

} // namespace

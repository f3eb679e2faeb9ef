// The camera worker: start checks, the frame loop on real and fake streams, the back-off of a
// dropped stream, how a camera ends, and stopping.
#include "MonitorTestSupport.h"
#include "TestReceiver.h"
#include "detection/DetectionRules.h"
#include "detection/FrameSource.h"
#include "detection/testing/Samples.h"
#include "detection/testing/DeadStream.h"
#include "detection/testing/FakeFrameSource.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/CameraThread.h"
#include "platform/Threading.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

using monitor::CameraRecord;
using monitor::CVideo;
using monitor::PaneStatus;
using namespace std::chrono_literals;

namespace {


// The window's side of the hand-over, counting what arrives.
class RecordingViews : public monitor::CameraViewSink {
public:
    // Called from the camera workers' threads, so every field is touched only under m_lock; the
    // image itself is not kept, only a count per pane and the latest size.
    void presentView(int pane, const cv::Mat& view) override
    {
        std::lock_guard lock(m_lock);
        ++m_frames[pane];
        m_lastSize = view.size();
    }
    // Statuses are kept in arrival order together with their pane, so tests can check both the
    // sequence and which camera sent it.
    void presentStatus(int pane, PaneStatus status) override
    {
        std::lock_guard lock(m_lock);
        m_statuses.push_back({pane, status});
    }
    // Uses find rather than operator[], so a pane that never got a view reads as 0 without adding
    // a key in a const method.
    int frames(int pane) const
    {
        std::lock_guard lock(m_lock);
        const auto it = m_frames.find(pane);
        return it == m_frames.end() ? 0 : it->second;
    }
    // Returns a copy taken under the lock, so callers can walk it while workers keep appending.
    std::vector<std::pair<int, PaneStatus>> statuses() const
    {
        std::lock_guard lock(m_lock);
        return m_statuses;
    }
    // Scans the copy from statuses(), so the lock is held only while copying, never during the
    // scan.
    bool sawStatus(PaneStatus status) const
    {
        for (const auto& s : statuses())
            if (s.second == status)
                return true;
        return false;
    }

private:
    // mutable so the const readers can lock it.
    mutable std::mutex m_lock;
    std::map<int, int> m_frames;
    std::vector<std::pair<int, PaneStatus>> m_statuses;
    cv::Size m_lastSize;
};

// A camera whose stream is made by the test, frame by frame (an empty image: no frame).
monitor::CameraSourceFactory fakeStream(detection::testing::FakeFrameSource::FrameAt frameAt)
{
    // Every opening gets its own FakeFrameSource over a copy of frameAt, and the connection string
    // is ignored, so any string, "fake" included, opens the test's stream; the tests treat
    // frameAt's argument as the number of the read.
    return [frameAt](const QString&) { return std::make_unique<detection::testing::FakeFrameSource>(frameAt); };
}

// The cascade defaults to the short face cascade; passing an empty QString is how a test reaches
// the camera with no cascade path.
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

// Waits with events flowing until `done`, at most `ms`.
bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    // done() is checked once more after the loop, so a condition met just as the deadline expires
    // still counts; false means the wait timed out.
    QDeadlineTimer deadline(ms);
    platform::processEventsUntil([&] { return done() || deadline.hasExpired(); });
    return done();
}

int playableFrames(const QString& path)
{
    // Reads a recording back through FFmpeg and stops at the first failed or empty read; a file
    // that does not open counts 0 frames.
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
    // Only regular .avi files, joined with the folder into full paths; the tests expect exactly
    // one per recording folder.
    for (const QString& name : QDir(folder).entryList({"*.avi"}, QDir::Files))
        paths << folder + "/" + name;
    return paths;
}

TEST(CameraThread, FourCamerasRunAtOnceAndLeavePlayableRecordings)
{
    QTemporaryDir folder;
    monitor_testing::TestReceiver receiver;
    ASSERT_TRUE(receiver.bound());
    RecordingViews views;
    std::vector<std::unique_ptr<CVideo>> videos;
    // Sizes alternate, so the recording cameras 0 and 2 both run at 320×240 while 1 and 3 run at
    // 1280×720.
    const cv::Size sizes[] = {{320, 240}, {1280, 720}, {320, 240}, {1280, 720}};
    for (int k = 0; k < 4; ++k) {
        const QString video = folder.path() + QStringLiteral("/source%1.avi").arg(k);
        ASSERT_TRUE(detection::samples::writeFaceVideo(video.toStdString(), 40, sizes[k], 25.0));
        CameraRecord record = cameraRecord(k, video);
        // Only even-numbered cameras record, each into a folder of its own made beforehand, so
        // each folder can hold only that camera's file.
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
    // All four are started before any waiting, so they truly run at the same time.
    for (auto& camera : videos)
        ASSERT_TRUE(camera->start());
    EXPECT_TRUE(waitUntil([&] {
        for (int k = 0; k < 4; ++k)
            if (views.frames(k) < 5)
                return false;
        return true;
    }));
    // Stop is requested on every camera first and only then is each joined, so they wind down
    // together rather than one after another.
    for (auto& camera : videos)
        camera->requestStop();
    for (auto& camera : videos)
        camera->stopAndJoin();
    for (auto& camera : videos)
        EXPECT_FALSE(camera->running());
    // stopAndJoin must have closed each recording, or playableFrames could not read back the five
    // frames already shown.
    for (int k : {0, 2}) {
        const QStringList files = recordingsIn(folder.path() + QStringLiteral("/rec%1").arg(k));
        ASSERT_EQ(files.size(), 1) << k;
        EXPECT_GE(playableFrames(files[0]), 5) << k;
    }
}

TEST(CameraThread, ADroppedStreamBacksOffWithoutSpinning)
{
    CVideo video(cameraRecord(1, QStringLiteral("fake")));
    RecordingViews views;
    video.setViewSink(&views);
    // reads is atomic because the worker increments it while the test thread may read it; waits
    // and readsAtStop are written inside the wait hook and read only after stopAndJoin.
    std::atomic<int> reads{0};
    std::vector<std::chrono::milliseconds> waits;
    int readsAtStop = -1;
    video.runParts().openSource = fakeStream([&reads](long long) {
        ++reads;
        return cv::Mat();
    });
    // Replaces the real sleep: true carries on after the pause, false ends the loop. Every empty
    // read is followed by one wait, so nine waits match nine reads.
    video.runParts().wait = [&](std::chrono::milliseconds duration) {
        waits.push_back(duration);
        if (waits.size() < 9)
            return true;
        readsAtStop = reads.load();
        video.requestStop(); // Stop during this wait: the loop ends without another read
        return false;
    };
    ASSERT_TRUE(video.start());
    EXPECT_TRUE(waitUntil([&] { return !video.running(); })); // it ends on its own
    video.stopAndJoin();
    // The pause doubles from 10 ms: 10·2⁶ = 640, the next doubling would be 1280, so it is capped
    // at 1000 and stays there.
    const std::vector<std::chrono::milliseconds> expected = {10ms, 20ms, 40ms, 80ms, 160ms, 320ms, 640ms, 1000ms, 1000ms};
    EXPECT_EQ(waits, expected);
    EXPECT_EQ(reads.load(), 9);
    EXPECT_EQ(readsAtStop, 9);
    const auto statuses = views.statuses();
    // Nine failed reads, yet the test expects a single NoSignal status for the whole run of
    // failures, not one per read.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], std::make_pair(1, PaneStatus::NoSignal));
    EXPECT_EQ(views.frames(1), 0);
}

TEST(CameraThread, AGoodFrameResetsTheBackOff)
{
    CVideo video(cameraRecord(0, QStringLiteral("fake")));
    RecordingViews views;
    video.setViewSink(&views);
    std::vector<std::chrono::milliseconds> waits;
    // fail, fail, frame, fail, then stop
    video.runParts().openSource = fakeStream([](long long access) {
        return access == 2 ? detection::samples::drawnFace() : cv::Mat();
    });
    video.runParts().wait = [&](std::chrono::milliseconds duration) {
        waits.push_back(duration);
        // The third wait returns false, since 3 is not below 3, so the loop ends after exactly
        // three pauses.
        return waits.size() < 3;
    };
    ASSERT_TRUE(video.start());
    EXPECT_TRUE(waitUntil([&] { return !video.running(); }));
    video.stopAndJoin();
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{10ms, 20ms, 10ms}));
    EXPECT_EQ(views.frames(0), 1);
    // No signal, live again, no signal.
    const auto statuses = views.statuses();
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].second, PaneStatus::NoSignal);
    EXPECT_EQ(statuses[1].second, PaneStatus::Live);
    EXPECT_EQ(statuses[2].second, PaneStatus::NoSignal);
}

TEST(CameraThread, WithoutACascadePathItEndsAtOnceAndShowsNothing)
{
    CVideo video(cameraRecord(2, QStringLiteral("fake"), QString()));
    RecordingViews views;
    video.setViewSink(&views);
    // The hook records whether any source was opened; start() still returns true, but the worker
    // must end before opening.
    bool opened = false;
    video.runParts().openSource = [&opened](const QString&) {
        opened = true;
        return std::make_unique<detection::testing::FakeFrameSource>([](long long) { return cv::Mat(); });
    };
    ASSERT_TRUE(video.start());
    video.stopAndJoin();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(views.statuses().empty());
    EXPECT_EQ(views.frames(2), 0);
}

TEST(CameraThread, ACascadeThatDoesNotLoadEndsOnlyThisCameraVisibly)
{
    QTemporaryDir folder;
    const QString garbage = folder.path() + "/garbage.xml";
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Truncated XML that does not form a cascade, to test a file that exists but fails to
        // load.
        file.write("<opencv_storage><cascade>not a cascade");
    }
    // Both a malformed cascade and a missing file must end in the same single status and no views.
    for (const QString& cascade : {garbage, folder.path() + "/missing.xml"}) {
        CVideo video(cameraRecord(3, QStringLiteral("fake"), cascade));
        RecordingViews views;
        video.setViewSink(&views);
        video.runParts().openSource = fakeStream([](long long) { return detection::samples::drawnFace(); });
        ASSERT_TRUE(video.start());
        EXPECT_TRUE(waitUntil([&] { return !video.running(); }));
        video.stopAndJoin();
        const auto statuses = views.statuses();
        ASSERT_EQ(statuses.size(), 1u) << qPrintable(cascade);
        EXPECT_EQ(statuses[0], std::make_pair(3, PaneStatus::CascadeDoesNotLoad));
        EXPECT_EQ(views.frames(3), 0);
    }
}

TEST(CameraThread, AnOpenCvErrorMidRecordingStopsTheCameraAndFinishesTheFile)
{
    QTemporaryDir folder;
    CameraRecord record = cameraRecord(0, QStringLiteral("fake"));
    record.setRecordingFolder(folder.path());
    record.setRecording(true);
    CVideo video(record);
    RecordingViews views;
    video.setViewSink(&views);
    // Reads 0 to 5 give faces and read 6 raises a cv::Exception, so six views are shown and the
    // recording must hold all six playable frames.
    video.runParts().openSource = fakeStream([](long long access) {
        if (access >= 6)
            CV_Error(cv::Error::StsError, "the stream broke");
        return detection::samples::drawnFace();
    });
    ASSERT_TRUE(video.start());
    EXPECT_TRUE(waitUntil([&] { return !video.running(); }));
    video.stopAndJoin();
    EXPECT_TRUE(views.sawStatus(PaneStatus::OpenCvError));
    EXPECT_EQ(views.frames(0), 6);
    const QStringList files = recordingsIn(folder.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(playableFrames(files[0]), 6);
}

TEST(CameraThread, ADeadStreamEndsItsOpenWithinTheTimeOut)
{
    detection::testing::DeadStream dead;
    ASSERT_TRUE(dead.listening());
    CVideo video(cameraRecord(0, dead.url()));
    RecordingViews views;
    video.setViewSink(&views);
    // Swaps in the real capture opener with the short limits given here, so opening a stream that
    // never answers ends before the stop bound below.
    video.runParts().openSource = [](const QString& connection) {
        return monitor::openCameraSource(connection, 300, 300);
    };
    ASSERT_TRUE(video.start());
    EXPECT_TRUE(waitUntil([&] { return views.sawStatus(PaneStatus::NoSignal); }, 15000));
    QElapsedTimer stopping;
    stopping.start();
    video.requestStop();
    video.stopAndJoin();
    // Stopping must finish within 5000 ms even though the worker may be in its back-off or in
    // another opening.
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_EQ(views.frames(0), 0);
}

TEST(CameraThread, ConnectionStringsAreNamesNeverCameraIndexes)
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

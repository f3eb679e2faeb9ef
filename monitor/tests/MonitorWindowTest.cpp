// The Monitor's main window, offscreen: hovering and double-clicking open the settings, the
// cameras start and stop with the window, OK and the close box, and one camera end to end.
#include "MonitorTestSupport.h"
#include "platform/testing/TestFiles.h"
#include "TestReceiver.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/Samples.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/CameraStore.h"
#include "monitor/ui/CCamera.h"
#include "monitor/ui/CSkervaneDlg.h"
#include "monitor/ui/PaneHandOver.h"
#include "platform/HoverTracker.h"
#include "platform/Profile.h"
#include "platform/Threading.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "widgets/testing/MainWindowTesting.h"

#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <thread>

using monitor::CameraRecord;
using namespace monitor_testing;

namespace {

constexpr int kSlot = 1728;

void removeCameraFiles()
{
    const QString path = monitor::cameraFilePath();
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    QFile::remove(path);
    for (const QString& name : QDir(QFileInfo(path).path()).entryList({"Cameras.dat.bad*"}, QDir::Files))
        QFile::remove(QFileInfo(path).path() + "/" + name);
}

// The Monitor profile every window test uses: loopback and the receiver's ports.
void writeMonitorProfile(const monitor::DatagramTargets& targets)
{
    QSettings settings(QString::fromLatin1(platform::kProfileOrganisation), QStringLiteral("Monitor"));
    settings.setValue(QStringLiteral("Datagrams/Address"), targets.address);
    settings.setValue(QStringLiteral("Datagrams/DetectionPort"), QString::number(targets.detectionPort));
    settings.setValue(QStringLiteral("Datagrams/ImagePort"), QString::number(targets.imagePort));
    settings.sync();
}

class MonitorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        removeCameraFiles();
        ASSERT_TRUE(receiver.bound());
        writeMonitorProfile(receiver.targets());
    }
    void TearDown() override
    {
        window.reset();
        removeCameraFiles();
    }
    CSkervaneDlg& build()
    {
        window = makeMonitorWindow(platform::ProfileStore(QStringLiteral("Monitor")),
                                   [](CSkervaneDlg& w) { w.cameraRuns().setStartGap(std::chrono::milliseconds(0)); });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
        QCoreApplication::processEvents();
        return *window;
    }
    // A move onto the window at `point`, then the hover time ends.
    void restAt(QPoint point)
    {
        QTest::mouseMove(window.get(), point);
        window->hoverTracker()->restNow();
        QCoreApplication::processEvents();
    }
    void leave()
    {
        QEvent leaveEvent(QEvent::Leave);
        QCoreApplication::sendEvent(window.get(), &leaveEvent);
    }
    QList<CCamera*> dialogs() const
    {
        QList<CCamera*> open;
        for (CCamera* d : window->findChildren<CCamera*>())
            if (d->isVisible())
                open << d;
        return open;
    }

    TestReceiver receiver;
    platform::RecordingUiHook hook;
    std::unique_ptr<CSkervaneDlg> window;
};

TEST_F(MonitorWindow, IsTheMonitorWithItsOkButton)
{
    CSkervaneDlg& w = build();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vorandel Monitor"));
    EXPECT_NE(w.findChild<QPushButton*>(QStringLiteral("1")), nullptr);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(hook.toasts.empty());
}

TEST_F(MonitorWindow, OneRestOpensOneDialogAndStayingStillNoSecond)
{
    build();
    restAt({20, 20});
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0]->cameraIndex(), 0);
    // Still, or moving on the window: no second dialog until the pointer has left.
    window->hoverTracker()->restNow();
    restAt({400, 100});
    EXPECT_EQ(dialogs().size(), 1);
    leave();
    restAt({410, 110}); // back on the window (a move to the very same point is no move)
    ASSERT_EQ(dialogs().size(), 2);
    EXPECT_NE(window->settingsDialog(1), nullptr);
}

TEST_F(MonitorWindow, ARestBetweenPanesOpensNothingAndDisarms)
{
    build();
    restAt({335, 100});
    EXPECT_TRUE(dialogs().isEmpty());
    restAt({20, 20}); // no leave in between
    EXPECT_TRUE(dialogs().isEmpty());
    leave();
    restAt({30, 30});
    EXPECT_EQ(dialogs().size(), 1);
}

TEST_F(MonitorWindow, TheDialogOpensAtTheFramePlusThePoint)
{
    build();
    window->move(100, 50);
    QCoreApplication::processEvents();
    const QPoint frame = window->frameGeometry().topLeft();
    restAt({20, 30});
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0]->frameGeometry().topLeft(), frame + QPoint(20, 30));
    leave();
    restAt({500, 400});
    EXPECT_EQ(window->settingsDialog(3)->frameGeometry().topLeft(), frame + QPoint(500, 400));
}

TEST_F(MonitorWindow, ASecondRestOnACameraRaisesItsDialog)
{
    build();
    restAt({400, 100});
    CCamera* first = window->settingsDialog(1);
    ASSERT_NE(first, nullptr);
    const QPoint placed = first->pos();
    leave();
    restAt({420, 120});
    EXPECT_EQ(window->settingsDialog(1), first);
    EXPECT_EQ(first->pos(), placed); // not moved
    EXPECT_EQ(dialogs().size(), 1);
    leave();
    restAt({100, 300});
    EXPECT_EQ(dialogs().size(), 2);
}

TEST_F(MonitorWindow, DoubleClickOpensOnlyPaneZero)
{
    build();
    QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    EXPECT_TRUE(dialogs().isEmpty());
    QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0]->cameraIndex(), 0);
}

TEST_F(MonitorWindow, FourBlankCamerasRunNoWorkerAndOkWritesFourSlots)
{
    CSkervaneDlg& w = build();
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(w.cameraRuns().video(k).running());
    w.accept();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(platform::testing::readFile(monitor::cameraFilePath()).size(), 4 * kSlot);
}

TEST_F(MonitorWindow, TheCloseBoxLeavesLiveChangesOutOfTheFile)
{
    CSkervaneDlg& w = build();
    const QByteArray before = platform::testing::readFile(monitor::cameraFilePath());
    w.store().record(1).setMinNeighbours(9);
    ASSERT_TRUE(w.store().SaveCameraRecord(1, w.store().record(1), false));
    w.reject();
    EXPECT_EQ(platform::testing::readFile(monitor::cameraFilePath()), before);
}

TEST_F(MonitorWindow, OkWritesTheLiveChange)
{
    CSkervaneDlg& w = build();
    const QByteArray before = platform::testing::readFile(monitor::cameraFilePath());
    w.store().record(1).setMinNeighbours(9);
    ASSERT_TRUE(w.store().SaveCameraRecord(1, w.store().record(1), false));
    w.accept();
    const QByteArray after = platform::testing::readFile(monitor::cameraFilePath());
    EXPECT_EQ(after.left(kSlot), before.left(kSlot));
    EXPECT_NE(after.mid(kSlot, kSlot), before.mid(kSlot, kSlot));
}

TEST_F(MonitorWindow, ACameraFileThatCannotBeWrittenKeepsTheWindowOpen)
{
    ASSERT_TRUE(QDir().mkpath(monitor::cameraFilePath()));
    CSkervaneDlg& w = build();
    EXPECT_EQ(hook.toastTexts(), QStringList{"No can do! Cannot open the camera file."});
    w.accept();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(hook.toastTexts().last(), QStringLiteral("No can do! Cannot save the camera file."));
}

// The operator hears of the damage before anything could overwrite it, and the damaged file
// stays as it was through the first save.
TEST_F(MonitorWindow, ADamagedSlotIsSetAsideAndSaidBeforeAnythingIsWritten)
{
    QByteArray good;
    {
        monitor::CameraStore store;
        store.load();
        store.record(0).setCameraName(QStringLiteral("Door"));
        ASSERT_TRUE(store.SaveCameraRecord(0, store.record(0), true));
        good = platform::testing::readFile(monitor::cameraFilePath()).left(kSlot);
    }
    QByteArray damaged = good + good + good + good;
    for (int i = 2 * kSlot; i < 3 * kSlot; ++i)
        damaged[i] = char(i * 7919 % 251); // bytes that decrypt to nothing
    ASSERT_TRUE(monitor_testing::writeBytes(monitor::cameraFilePath(), damaged));
    const QString setAside = monitor::cameraFilePath() + ".bad";

    CSkervaneDlg& w = build();
    ASSERT_TRUE(platform::testing::waitUntil([&] { return !hook.toastTexts().isEmpty(); }, "the toast"));
    EXPECT_EQ(hook.toastTexts(), QStringList{"Camera file could not be read. Kept as Cameras.dat.bad."});
    EXPECT_EQ(platform::testing::readFile(setAside), damaged);
    EXPECT_EQ(w.store().record(1).cameraName(), QStringLiteral("Door"));
    EXPECT_EQ(w.store().record(2), CameraRecord());

    w.accept();
    EXPECT_EQ(platform::testing::readFile(setAside), damaged);
    const QByteArray saved = platform::testing::readFile(monitor::cameraFilePath());
    ASSERT_EQ(saved.size(), 4 * kSlot);
    EXPECT_EQ(saved.left(2 * kSlot), damaged.left(2 * kSlot));
}

TEST_F(MonitorWindow, DatagramSettingsThatAreNotValidAreSaid)
{
    QSettings settings(QString::fromLatin1(platform::kProfileOrganisation), QStringLiteral("Monitor"));
    settings.setValue(QStringLiteral("Datagrams/Address"), QStringLiteral("300.1.1.1"));
    settings.sync();
    build();
    EXPECT_EQ(hook.toastTexts(), QStringList{"No can do! Datagram settings are not valid."});
}

TEST(PaneHandOver, AtMostOneRepaintIsQueuedAndTheLatestFrameWins)
{
    QWidget window;
    window.resize(680, 520);
    PaneHandOver panes(&window);
    constexpr int kFrames = 200;
    std::thread worker([&] {
        for (int i = 0; i < kFrames; ++i) {
            cv::Mat view(240, 320, CV_8UC4, cv::Scalar(i % 256, 0, 0, 0));
            view.at<cv::Vec4b>(5, 5) = cv::Vec4b(255, 255, 255, 0); // a mark, fourth byte 0
            panes.presentView(2, view);
        }
    });
    worker.join(); // no events ran meanwhile
    EXPECT_EQ(panes.queuedUpdates(2), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(panes.queuedUpdates(2), 0);
    const QImage image = panes.image(2);
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(qBlue(image.pixel(100, 100)), (kFrames - 1) % 256);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    // Panes outside 0..3 show nothing.
    panes.presentView(4, cv::Mat(240, 320, CV_8UC4, cv::Scalar::all(9)));
    panes.presentStatus(-1, monitor::PaneStatus::NoSignal);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(panes.queuedUpdates(k), 0);
}

// Four cameras in the open of streams that accept and never send (each up to its open
// time-out): closing takes the window and an open settings dialog off the screen at once, and
// the cameras are joined behind them.
TEST_F(MonitorWindow, ClosingWhileTheStreamsOpenLeavesTheScreenAtOnce)
{
    {
        monitor::CameraStore store;
        store.load();
        for (int k = 0; k < monitor::kCameraCount; ++k) {
            CameraRecord& camera = store.record(k);
            camera.setConnectionString(QStringLiteral("rtsp://127.0.0.1/silent-%1").arg(k));
            camera.setCascadePath(monitor_testing::shortFaceCascade());
            ASSERT_TRUE(store.SaveCameraRecord(k, camera, true));
        }
    }
    detection::testing::HeldOpenings held;
    window = makeMonitorWindow(platform::ProfileStore(QStringLiteral("Monitor")), [&](CSkervaneDlg& w) {
        w.cameraRuns().setStartGap(std::chrono::milliseconds(0));
        for (int k = 0; k < monitor::kCameraCount; ++k)
            w.cameraRuns().video(k).runParts().openSource = held.factory();
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    ASSERT_TRUE(held.waitUntilHeld(monitor::kCameraCount));
    window->openSettings(2, QPoint(20, 20));
    ASSERT_NE(window->settingsDialog(2), nullptr);
    hook.toasts.clear();
    EXPECT_TRUE(widgets::testing::leavesTheScreenWhileHeld(*window, held, [&] { window->reject(); }));
    for (int k = 0; k < monitor::kCameraCount; ++k)
        EXPECT_FALSE(window->cameraRuns().video(k).running()) << k;
    EXPECT_FALSE(held.heldTooLong());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join(", ").toStdString();
}

// The cameras start a pause apart, as they always have, but the window's thread never sleeps
// for it: a timer starts the next camera, and closing first leaves it unstarted.
TEST_F(MonitorWindow, CamerasStartAPauseApartOnATimer)
{
    QTemporaryDir folder;
    {
        monitor::CameraStore store;
        store.load();
        for (int k : {0, 1}) {
            CameraRecord& camera = store.record(k);
            camera.setConnectionString(folder.path() + QStringLiteral("/not-plugged-in-%1").arg(k));
            camera.setCascadePath(monitor_testing::shortFaceCascade());
            ASSERT_TRUE(store.SaveCameraRecord(k, camera, true));
        }
    }
    for (const bool closeBeforeThePause : {false, true}) {
        SCOPED_TRACE(closeBeforeThePause ? "closed before the pause" : "left open");
        window = makeMonitorWindow(platform::ProfileStore(QStringLiteral("Monitor")),
                                   [](CSkervaneDlg& w) { w.cameraRuns().setStartGap(std::chrono::milliseconds(200)); });
        CSkervaneDlg& w = *window;
        // Back from the start at once: the first camera runs, the second waits for the timer.
        EXPECT_TRUE(w.cameraRuns().video(0).running());
        EXPECT_FALSE(w.cameraRuns().video(1).running());
        if (closeBeforeThePause) {
            w.reject();
            platform::testing::letEventsFlow(std::chrono::milliseconds(400));
            EXPECT_FALSE(w.cameraRuns().video(1).running()) << "no camera starts after closing";
        } else {
            ASSERT_TRUE(platform::testing::waitUntil([&] { return w.cameraRuns().video(1).running(); },
                                                     "the second camera starts after the pause"));
            EXPECT_FALSE(w.cameraRuns().video(2).running()) << "a camera without a connection string never runs";
            w.reject();
        }
        EXPECT_FALSE(w.cameraRuns().video(0).running());
        window.reset();
    }
}

TEST_F(MonitorWindow, OneCameraEndToEndOnLoopback)
{
    QTemporaryDir folder;
    const QString video = folder.path() + "/door.avi";
    ASSERT_TRUE(detection::samples::writeFaceVideo(video.toStdString(), 30, cv::Size(320, 240), 25.0, 1));
    QDir(folder.path()).mkdir("rec");
    {
        monitor::CameraStore store;
        store.load();
        CameraRecord& camera = store.record(0);
        camera.setCameraName(QStringLiteral("Door"));
        camera.setConnectionString(video);
        camera.setCascadePath(monitor_testing::shortFaceCascade());
        camera.setScaleFactor(1.2);
        camera.setMinNeighbours(3);
        camera.setUdp(true);
        camera.setRecording(true);
        camera.setRecordingFolder(folder.path() + "/rec");
        ASSERT_TRUE(store.SaveCameraRecord(0, camera, true));
    }
    CSkervaneDlg& w = build();
    const auto detection = receiver.nextDetection(platform::testing::kDefaultWait);
    ASSERT_TRUE(detection.has_value());
    const auto plain = receiver.decrypt(*detection);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(qFromLittleEndian<qint32>(plain->constData()), 1);
    ASSERT_TRUE(platform::testing::waitUntil([&] { return !w.panes().image(0).isNull(); }, "the pane's picture"));

    // The pane shows the picture: the face's skin tones, not the window's background.
    const QImage pane = w.grab(QRect(10, 10, 320, 240)).toImage();
    const QColor centre = pane.pixelColor(160, 120);
    EXPECT_NE(centre, w.palette().color(QPalette::Window));
    EXPECT_GT(centre.red(), 120);

    w.reject(); // returns once the camera has ended
    EXPECT_FALSE(w.cameraRuns().video(0).running());
    const QStringList recordings = QDir(folder.path() + "/rec").entryList({"*.avi"}, QDir::Files);
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(recordings[0].startsWith("Camera 1 Door "));
    cv::VideoCapture capture((folder.path() + "/rec/" + recordings[0]).toStdString(), cv::CAP_FFMPEG);
    ASSERT_TRUE(capture.isOpened());
    const int count = static_cast<int>(capture.get(cv::CAP_PROP_FRAME_COUNT));
    int readable = 0;
    cv::Mat frame;
    while (capture.read(frame) && !frame.empty())
        ++readable;
    EXPECT_GT(readable, 0);
    EXPECT_EQ(readable, count);
}

} // namespace

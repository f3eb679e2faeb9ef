// Nimbrel end to end, offscreen: Start runs the multi-cascade run on the worker with the
// window's live settings, statistics and charts; frames, lines and notices come back to the
// window; the space bar steps frames; Stop and closing end the run promptly in every mode.
#include "multianalyzer/tests/NimbrelTestSupport.h"

#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/Samples.h"
#include "multianalyzer/core/MultiCascadeRun.h"
#include "multianalyzer/core/MultiCascadeController.h"
#include "multianalyzer/ui/CDisplayOnDesktop.h"
#include "multianalyzer/ui/CHorizontalScrollChart.h"
#include "multianalyzer/ui/CShowStats.h"
#include "platform/testing/Wait.h"
#include "widgets/ViewArea.h"
#include "widgets/testing/MainWindowTesting.h"
#include "widgets/tests/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace nimbrel::testing;
using detection::testing::FakeFrameSource;

namespace {

const QString kAlt2 = QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/haarcascades/haarcascade_frontalface_alt2.xml");

// The drawn face at the run's size, moved a little per frame.
cv::Mat faceFrame(long long k)
{
    cv::Mat frame;
    cv::resize(detection::samples::drawnFace(int(k % 8), 0), frame, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
    return frame;
}

// Face frames without end: a run on it lasts until Stop or closing.
detection::FrameSourceFactory endlessFaces() { return detection::testing::sourcesOf(faceFrame); }

// `count` face frames, then the end of the source.
detection::FrameSourceFactory faces(long long count)
{
    return detection::testing::sourcesOf([count](long long k) { return k < count ? faceFrame(k) : cv::Mat(); });
}

int pixelsOf(const QImage& image, QRgb colour, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

constexpr QRgb kPurple = qRgb(122, 96, 198); // slot 0's marks and chart
constexpr QRgb kBlue = qRgb(8, 82, 158);
const QRect kLineBand(17, 10, 400, 12); // the first detection line on the video

class NimbrelRun : public NimbrelWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The product data folder, where recordings go, lies in the test's own folder.
        savedAppData = qgetenv("APPDATA");
        qputenv("APPDATA", folder.path().toUtf8());
        NimbrelWindow::SetUp();
    }
    void TearDown() override
    {
        NimbrelWindow::TearDown();
        qputenv("APPDATA", savedAppData);
    }

    // Slot 0 on with the frontal-face cascade at 1.1 and 3, through the window's controls.
    void faceSlot()
    {
        dialog->cascadeCombo(0)->setEditText(kAlt2);
        dialog->scaleEdit(0)->setText("1.1");
        emit dialog->scaleEdit(0)->editingFinished();
        click(1026);
        ASSERT_DOUBLE_EQ(dialog->liveSettings().slot(0).scaleFactor, 1.1);
        ASSERT_EQ(dialog->liveSettings().slot(0).minNeighbours, 3);
    }
    void useSource(detection::FrameSourceFactory source, nimbrel::RecorderFactory recorder = noRecording())
    {
        dialog->sourceCombo()->setEditText("/videos/face.avi");
        dialog->setRunWork(nimbrel::multiCascadeWork(dialog->runs(), std::move(source), std::move(recorder)));
    }
    static nimbrel::RecorderFactory noRecording()
    {
        return [](const QString&, double) { return nimbrel::SourceRecorder{}; };
    }
    int frames() const { return dialog->liveSettings().frameCounter.load(); }
    int toastCount(const QString& text) const { return int(hook.toastTexts().count(text)); }
    ::testing::AssertionResult runEnded()
    {
        return platform::testing::waitUntil([&] { return dialog->workerIdle(); }, "the run ends");
    }

    QTemporaryDir folder;
    QByteArray savedAppData;
};

} // namespace

TEST_F(NimbrelRun, AWholeRunShowsMarksChartsAndCountsAndEndsOnce)
{
    const QString video = folder.filePath("face.avi");
    ASSERT_TRUE(detection::samples::writeFaceVideo(video.toStdString(), 8, cv::Size(640, 480), 25, 4));
    faceSlot();
    dialog->sourceCombo()->setEditText(video);
    dialog->setRunWork(nimbrel::multiCascadeWork(dialog->runs(), detection::openCaptureFrameSource, noRecording()));
    hook.pointer = QPoint(200, 150);
    click(1115); // slot 0's statistics, opened before Start
    ASSERT_NE(dialog->statsWindow(0), nullptr);
    // The refresh is the test's to give: a run slowed past the timer's period would otherwise
    // have it refreshed before the test looks.
    dialog->statsTimer()->stop();
    const QImage chartBefore = dialog->stripChart(0)->image();

    click(1024);
    ASSERT_TRUE(runEnded());
    VORANDEL_WAIT_UNTIL(toastCount("End Of Source Data") == 1);
    EXPECT_EQ(hook.toasts.back().durationMs, 4000);
    EXPECT_EQ(frames(), 8);

    const QImage shown = dialog->videoArea()->currentImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(pixelsOf(shown, kPurple, shown.rect()), 40); // the slot's rectangle
    EXPECT_GT(pixelsOf(shown, qRgb(255, 255, 255), kLineBand), 0); // its line, in white
    EXPECT_NE(dialog->stripChart(0)->image(), chartBefore);
    EXPECT_GT(pixelsOf(dialog->stripChart(0)->image(), kPurple, dialog->stripChart(0)->image().rect()), 0);

    const nimbrel::SlotStats counted = dialog->slotStats().copy(0);
    EXPECT_GE(counted.total, 8);
    EXPECT_EQ(dialog->statsWindow(0)->record().total, 0); // until the timer refreshes it
    dialog->OnStatsTimer();
    EXPECT_EQ(dialog->statsWindow(0)->record().total, counted.total);
    EXPECT_EQ(dialog->statsWindow(0)->record().frames, 8);

    // A second Start plays the video again.
    click(1024);
    ASSERT_TRUE(runEnded());
    VORANDEL_WAIT_UNTIL(toastCount("End Of Source Data") == 2);
    EXPECT_EQ(frames(), 8);
    EXPECT_EQ(toastCount("Nimbrel is live!"), 2);
}

TEST_F(NimbrelRun, StopInTheMiddleEndsTheRunAndNoFrameComesAfter)
{
    faceSlot();
    useSource(endlessFaces());
    click(1024);
    VORANDEL_WAIT_UNTIL(frames() >= 3);
    click(1025);
    ASSERT_TRUE(runEnded());
    VORANDEL_WAIT_UNTIL(toastCount("End Of Source Data") == 1);
    const QStringList texts = hook.toastTexts();
    EXPECT_LT(texts.indexOf("Nimbrel has stopped!"), texts.indexOf("End Of Source Data"));
    const int last = frames();
    const QImage shown = dialog->videoArea()->currentImage();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames(), last);
    EXPECT_EQ(dialog->videoArea()->currentImage(), shown);
}

TEST_F(NimbrelRun, TheSpaceBarStepsOneFramePerKeyInFrameByFrameMode)
{
    faceSlot();
    useSource(endlessFaces());
    click(1114);
    click(1024);
    VORANDEL_WAIT_UNTIL(frames() == 1 && dialog->liveSettings().frameAdvance == false);
    for (int step = 2; step <= 4; ++step) {
        QTest::keyClick(dialog->scaleEdit(2), Qt::Key_Space);
        VORANDEL_WAIT_UNTIL(frames() >= step) << step;
        EXPECT_EQ(frames(), step);
    }
    EXPECT_EQ(dialog->scaleEdit(2)->text(), "1.05"); // the spaces went no further

    // Turning the mode off lets the video run on.
    click(1114);
    VORANDEL_WAIT_UNTIL(frames() >= 10);

    // Stop during a wait ends the run at once.
    click(1114);
    const int waitingAt = frames();
    VORANDEL_WAIT_UNTIL(frames() == waitingAt || frames() == waitingAt + 1);
    click(1025);
    ASSERT_TRUE(runEnded());
    EXPECT_LE(frames(), waitingAt + 1);
}

TEST_F(NimbrelRun, ClosingMidRunReturnsAndShowsNoToastOfTheRun)
{
    for (bool frameByFrame : {false, true}) {
        SCOPED_TRACE(frameByFrame ? "during a frame-by-frame wait" : "mid-run");
        hook.toasts.clear();
        dialog = std::make_unique<CNimbrelDlg>();
        dialog->show();
        faceSlot();
        useSource(endlessFaces());
        if (frameByFrame)
            click(1114);
        click(1024);
        VORANDEL_WAIT_UNTIL(frames() >= (frameByFrame ? 1 : 3));
        const int shown = int(hook.toasts.size());
        control<QPushButton>(*dialog, "2")->click();
        EXPECT_TRUE(dialog->workerIdle());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(int(hook.toasts.size()), shown);
        dialog.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(int(hook.toasts.size()), shown);
    }
}

// A run in the open of a stream that accepts and never sends (up to its time-out): "Done" takes
// the window and its own windows (the performance window, a slot's statistics) off the screen
// at once, and nothing the run sends shows after.
TEST_F(NimbrelRun, ClosingWhileTheSourceOpensLeavesTheScreenAtOnce)
{
    detection::testing::HeldOpenings held;
    faceSlot();
    useSource(held.factory());
    hook.pointer = QPoint(200, 150);
    click(1115);
    ASSERT_NE(dialog->statsWindow(0), nullptr);
    click(1024);
    ASSERT_NE(dialog->performanceWindow(), nullptr);
    ASSERT_TRUE(held.waitUntilHeld());
    hook.toasts.clear();
    EXPECT_TRUE(widgets::testing::leavesTheScreenWhileHeld(
        *dialog, held, [&] { control<QPushButton>(*dialog, "2")->click(); }));
    EXPECT_TRUE(dialog->workerIdle());
    EXPECT_FALSE(held.heldTooLong());
    QCoreApplication::processEvents();
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join(", ").toStdString();
}

TEST_F(NimbrelRun, WithDataToDesktopTheLinesGoToTheOverlay)
{
    QuietOffscreenWarnings quiet;
    faceSlot();
    // Four face frames, then frames without a face.
    useSource([](const detection::Source&) {
        return std::make_unique<FakeFrameSource>([](long long k) {
            return k < 4 ? faceFrame(k) : cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(128));
        });
    });
    click(1121);
    click(1114);
    click(1024);
    VORANDEL_WAIT_UNTIL(frames() == 1 && dialog->liveSettings().frameAdvance == false);
    VORANDEL_WAIT_UNTIL(opaquePixels(dialog->overlay()->image()) > 0);
    VORANDEL_WAIT_UNTIL(!dialog->videoArea()->currentImage().isNull());
    const QImage shown = dialog->videoArea()->currentImage();
    EXPECT_EQ(pixelsOf(shown, qRgb(255, 255, 255), kLineBand), 0); // no lines on the video
    EXPECT_GT(pixelsOf(shown, kPurple, shown.rect()), 40);          // the marks stay

    // Frames without detections empty the overlay.
    for (int step = 2; step <= 6; ++step) {
        QTest::keyClick(dialog.get(), Qt::Key_Space);
        VORANDEL_WAIT_UNTIL(frames() >= step);
    }
    VORANDEL_WAIT_UNTIL(opaquePixels(dialog->overlay()->image()) == 0);

    // Turned off mid-run: the overlay goes and the run goes on.
    click(1121);
    EXPECT_EQ(dialog->overlay(), nullptr);
    click(1114);
    VORANDEL_WAIT_UNTIL(frames() >= 12);
    EXPECT_FALSE(dialog->workerIdle());
    click(1025);
    ASSERT_TRUE(runEnded());
}

TEST_F(NimbrelRun, RecordingGoesIntoTheProductDataFolder)
{
    faceSlot();
    useSource(faces(6), nimbrel::productDataRecorder());
    click(1112);
    click(1024);
    ASSERT_TRUE(runEnded());
    QStringList made;
    for (QDirIterator it(folder.path(), {"*.mov"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        made << it.next();
    ASSERT_EQ(made.size(), 1) << made.join(", ").toStdString();
    EXPECT_TRUE(QFileInfo(made[0]).fileName().startsWith("face ")) << made[0].toStdString();
    EXPECT_EQ(QFileInfo(made[0]).absolutePath(), QDir(folder.path()).absoluteFilePath("Vorandel"));
    EXPECT_GT(QFileInfo(made[0]).size(), 0);
    EXPECT_TRUE(dialog->liveSettings().recorder);
}

TEST_F(NimbrelRun, RunsWithTheRecorderOffLeaveNoRecordingBehind)
{
    faceSlot();
    useSource(faces(3), nimbrel::productDataRecorder());
    for (int start = 1; start <= 2; ++start) {
        click(1024);
        ASSERT_TRUE(platform::testing::waitUntil([&] { return dialog->workerIdle(); }, "the run ends"));
        EXPECT_EQ(frames(), 3) << "start " << start;
    }
    EXPECT_FALSE(dialog->liveSettings().recorder);
    EXPECT_TRUE(QFileInfo(folder.filePath("Vorandel")).isDir()) << "the recordings were opened there";
    QStringList made;
    for (QDirIterator it(folder.path(), {"*.mov"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        made << it.next();
    EXPECT_TRUE(made.isEmpty()) << made.join(", ").toStdString();
}

TEST_F(NimbrelRun, ARecordingThatCannotOpenTurnsTheRecorderOffAndTheRunGoesOn)
{
    // A regular file where the product data folder should be.
    QFile blocker(folder.filePath("Vorandel"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    faceSlot();
    useSource(faces(6), nimbrel::productDataRecorder());
    click(1112);
    click(1024);
    ASSERT_TRUE(runEnded());
    VORANDEL_WAIT_UNTIL(toastCount("End Of Source Data") == 1);
    EXPECT_EQ(frames(), 6);
    const QStringList texts = hook.toastTexts();
    ASSERT_EQ(texts.filter("No can do! Cannot record to").size(), 1) << texts.join(" | ").toStdString();
    EXPECT_FALSE(dialog->liveSettings().recorder);
    EXPECT_EQ(dialog->bitmapOf(1112), 132);
    QStringList made;
    for (QDirIterator it(folder.path(), {"*.mov"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        made << it.next();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_TRUE(QDir::root().entryList({"face *.mov"}, QDir::Files).isEmpty());
}

TEST_F(NimbrelRun, AnEnabledSlotWithoutCascadeEndsTheRunWithItsToast)
{
    useSource(endlessFaces());
    click(1026);
    click(1024);
    ASSERT_TRUE(runEnded());
    VORANDEL_WAIT_UNTIL(toastCount("No can do! Cascade One does not load.") == 1);
    EXPECT_EQ(toastCount("End Of Source Data"), 0);
    // Start works again once the slot has its cascade.
    dialog->cascadeCombo(0)->setEditText(kAlt2);
    click(1024);
    VORANDEL_WAIT_UNTIL(frames() >= 2);
    click(1025);
    ASSERT_TRUE(runEnded());
}

TEST_F(NimbrelRun, DuringARunColoursChangeTheMarksAndASecondStartIsRefused)
{
    faceSlot();
    useSource(endlessFaces());
    click(1024);
    VORANDEL_WAIT_UNTIL(frames() >= 2);
    click(1024);
    EXPECT_EQ(toastCount("No can do! Nimbrel is already running."), 1);

    click(1050); // slot 0 turns blue
    const int from = frames();
    ASSERT_TRUE(platform::testing::waitUntil(
        [&] {
            const QImage shown = dialog->videoArea()->currentImage();
            return frames() > from + 2 && pixelsOf(shown, kBlue, shown.rect()) > 40;
        },
        "blue marks on a later frame"));
    click(1025);
    ASSERT_TRUE(runEnded());
    const QImage chart = dialog->stripChart(0)->image();
    EXPECT_GT(pixelsOf(chart, kBlue, chart.rect()), 0);
}

TEST_F(NimbrelRun, StopWhileStartWaitsForTheStoppedRunCancelsThatStart)
{
    // A run that goes on after Stop until the test lets it end, as one in the middle of a
    // long detection does.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    dialog->setRunWork([&runs, released](const nimbrel::RunTexts&, const platform::StopToken&) {
        if (++runs == 1)
            released.wait();
    });
    click(1024);
    click(1025);
    ASSERT_TRUE(dialog->runGoing()) << "the first run is still finishing";

    // Start waits for it with events flowing; Stop is pressed during that wait, and only then
    // does the first run end.
    bool stopPressedDuringTheWait = false;
    QTimer::singleShot(0, dialog.get(), [&] {
        stopPressedDuringTheWait = dialog->runGoing();
        click(1025);
        release.set_value();
    });
    click(1024);
    ASSERT_TRUE(stopPressedDuringTheWait);
    EXPECT_EQ(runs.load(), 1) << "the cancelled Start started no run";
    EXPECT_FALSE(dialog->runGoing());
    EXPECT_FALSE(dialog->liveSettings().running.load());
    EXPECT_EQ(dialog->performanceWindow(), nullptr);
    EXPECT_EQ(hook.toastTexts().join(" | ").toStdString(),
              "Nimbrel is live! | Nimbrel has stopped! | Nimbrel has stopped!");

    // The next Start starts as usual.
    click(1024);
    ASSERT_TRUE(platform::testing::waitUntil([&] { return dialog->workerIdle(); }, "the second run ends"));
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(toastCount("Nimbrel is live!"), 2);
}

TEST_F(NimbrelRun, TheProgramsOwnRunWithoutAnySourceEndsWithEndOfSourceData)
{
    // The window's own work: the capture and the product data folder's recorder.
    ASSERT_TRUE(dialog->sourceCombo()->currentText().isEmpty());
    click(1024);
    ASSERT_TRUE(runEnded());
    VORANDEL_WAIT_UNTIL(toastCount("End Of Source Data") == 1);
    EXPECT_EQ(frames(), 0);
    EXPECT_TRUE(dialog->videoArea()->currentImage().isNull());
}

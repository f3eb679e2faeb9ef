// Oskarda's main window, offscreen; toasts and dialogs answered through the test hook.
#include "analyzer/ui/COskardaDlg.h"
#include "analyzer/ui/CascadeDetails.h"
#include "detection/testing/Cascades.h"
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/PipeSource.h"
#include "detection/testing/Samples.h"
#include "foundation/CPersist.h"
#include "foundation/RecentCombo.h"
#include "platform/DialogUnits.h"
#include "platform/Profile.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "platform/testing/WindowTestSupport.h"
#include "widgets/ButtonHoverProc.h"
#include "widgets/CMeterChart.h"
#include "widgets/ViewArea.h"
#include "widgets/testing/MainWindowTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>


#include <gtest/gtest.h>


using oskarda::View;

using platform::testing::control;
using platform::testing::edges;
using platform::testing::waitUntil;

namespace {

const char* const kSections[] = {"COskardaDlg_Cascade", "COskardaDlg_Source", "COskardaDlg_RecordDirectory"};
const QString kLbpImproved = detection::testing::lbpImprovedFaceCascade();
const QString kFaceCascade = detection::testing::haarFaceCascade();


// A source of a few drawn faces, then nothing (like the end of a file).
std::unique_ptr<detection::FrameSource> faceFrames(int count, bool open = true)
{
    // The generator hands out drawn faces for indexes below count and an empty cv::Mat after them,
    // which ends the stream the way the end of a file would; the 25.0 and the open flag are passed
    // to FakeFrameSource unchanged.
    return std::make_unique<detection::testing::FakeFrameSource>(
        [count](long long k) {
            // Offsets count down and wrap every 20 frames. With count 3: k=0 gives (3-1-0)%20-10 =
            // -8, k=1 gives -9, k=2 gives -10, and k=3 gives an empty frame. With count 1000 the
            // first offset is 999%20-10 = 9, so the offsets stay within -10..9.
            return k < count ? detection::samples::drawnFace(int((count - 1 - k) % 20) - 10, 0) : cv::Mat();
        },
        25.0, open);
}

// The fixture builds on MainWindowTest, which supplies the dialog under test, the recording hook
// that collects toasts and answers file and folder prompts, click by control id, and toastShown.
class OskardaWindow : public widgets::testing::MainWindowTest<COskardaDlg> {
protected:
    OskardaWindow() : MainWindowTest(kSections) {}
    // useFakeFrames must be called before Start (1032) for the drawn faces to be what the run
    // reads.
    void useFakeFrames(int count, bool open = true)
    {
        // The factory ignores the Source it is given, so any text in the source combo yields drawn
        // faces. Each call builds a new source through faceFrames.
        dialog->setFrameSourceFactory([count, open](const detection::Source&) { return faceFrames(count, open); });
    }
};

} // namespace

TEST_F(OskardaWindow, ControlTable)
{
    // Sizes in dluRect are dialog units. edges takes left, top, right and bottom in pixels, so
    // edges(10, 265, 170, 388) is the 160 x 123 meter checked below.
    EXPECT_EQ(dialog->windowTitle(), "Brix Oskarda");
    widgets::testing::expectControls(*dialog, {
        {"1001", nullptr, platform::dluRect(6, 236, 108, 11)},
        {"1004", nullptr, platform::dluRect(120, 236, 103, 11)},
        {"1008", "...", platform::dluRect(180, 267, 18, 14)},
        {"1011", "?", platform::dluRect(202, 267, 12, 14)},
        {"1009", "...", platform::dluRect(198, 291, 18, 14)},
        {"1010", "...", platform::dluRect(198, 315, 18, 14)},
        {"1012", "White", platform::dluRect(288, 318, 35, 10)},
        {"1013", "Black", platform::dluRect(330, 318, 32, 10)},
        {"1", "OK", platform::dluRect(594, 312, 50, 14)},
        {"1026", "", edges(10, 250, 32, 271)},
        {"1027", "", edges(34, 250, 56, 271)},
        {"1028", "", edges(58, 250, 80, 271)},
        {"1029", "", edges(340, 490, 362, 511)},
        {"1030", "", edges(364, 490, 386, 511)},
        {"1031", "", edges(386, 490, 408, 511)},
        {"1032", "", edges(640, 514, 656, 530)},
        {"1033", "", edges(660, 514, 676, 530)},
    });
    // Every push button is checked so that none becomes the default merely by taking focus; Enter
    // is tested on its own further down.
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
    // Only position, width and typing limit are checked for the three combos; the 30 in each
    // rectangle is not compared against the combo's height.
    for (const auto& [id, rect] : {std::pair{"1005", platform::dluRect(12, 268, 162, 30)},
                                   std::pair{"1006", platform::dluRect(12, 291, 180, 30)},
                                   std::pair{"1007", platform::dluRect(12, 315, 180, 30)}}) {
        auto* combo = control<QComboBox>(*dialog, id);
        ASSERT_NE(combo, nullptr) << id;
        EXPECT_EQ(combo->pos(), rect.topLeft()) << id;
        EXPECT_EQ(combo->width(), rect.width()) << id;
        // 509 is the same cap the recent-list test reaches by typing 600 characters.
        EXPECT_EQ(RecentCombo::typingLimit(combo), 509) << id;
    }
    // Each label at its place, at least its template width and as wide as its text.
    std::vector<platform::testing::ExpectedLabel> labels;
    for (const auto& [text, rect] : {std::pair{"Scale Factor", platform::dluRect(12, 248, 40, 8)},
                                     std::pair{"Neighbors", platform::dluRect(126, 248, 33, 8)},
                                     std::pair{"Cascade", platform::dluRect(12, 258, 28, 8)},
                                     std::pair{"Source", platform::dluRect(12, 282, 23, 8)},
                                     std::pair{"Record Directory", platform::dluRect(12, 306, 55, 8)},
                                     std::pair{"ROI Color", platform::dluRect(288, 306, 32, 8)}})
        labels.push_back({text, rect.topLeft(), rect.width()});
    // ASSERT_NO_FATAL_FAILURE stops the test here if expectLabels failed fatally inside the
    // helper, rather than going on to the meter checks.
    ASSERT_NO_FATAL_FAILURE(platform::testing::expectLabels(*dialog, labels));
    // The meters: "1024" and "1024-2", 160 x 123 from their run-time rectangles, beneath the rest.
    auto* scaleMeter = control<rtChartFramework::CMeterChart>(*dialog, "1024");
    auto* neighboursMeter = control<rtChartFramework::CMeterChart>(*dialog, "1024-2");
    ASSERT_EQ(scaleMeter, dialog->scaleFactorMeter());
    ASSERT_EQ(neighboursMeter, dialog->neighboursMeter());
    EXPECT_EQ(scaleMeter->geometry(), edges(10, 265, 170, 388));
    EXPECT_EQ(neighboursMeter->geometry(), edges(180, 265, 340, 388));
    // In Qt a widget's position in its parent's children list is its stacking order, with later
    // children drawn over earlier ones. A larger index therefore means the control sits above the
    // meters.
    const QObjectList& stack = dialog->children();
    for (const char* above : {"1026", "1027", "1028", "1001", "1004"}) {
        EXPECT_GT(stack.indexOf(control(*dialog, above)), stack.indexOf(scaleMeter)) << above;
        EXPECT_GT(stack.indexOf(control(*dialog, above)), stack.indexOf(neighboursMeter)) << above;
    }
    EXPECT_EQ(dialog->viewArea(View::Small)->geometry(), QRect(10, 10, 320, 240));
    EXPECT_EQ(dialog->viewArea(View::Large)->geometry(), QRect(340, 10, 640, 480));
    // The White radio starts checked, which WhiteIsMirrored sees as runState().white being true.
    EXPECT_TRUE(control<QRadioButton>(*dialog, "1012")->isChecked());
    EXPECT_EQ(control<QSlider>(*dialog, "1001")->maximum(), 10);
    EXPECT_EQ(control<QSlider>(*dialog, "1004")->value(), 0);
    // Every toggle starts with bitmap 132, the value each one returns to when switched off in the
    // tests below; Start and Stop use their own bitmaps.
    for (int id = 1026; id <= 1031; ++id)
        EXPECT_EQ(dialog->bitmapOf(id), 132) << id;
    EXPECT_EQ(dialog->bitmapOf(1032), 134);
    EXPECT_EQ(dialog->bitmapOf(1033), 135);
}

TEST_F(OskardaWindow, RefusalsWithEmptyFields)
{
    const struct {
        int id;
        const char* text;
    } refusals[] = {
        {1026, "No can do! No cascade specified."},          {1027, "No can do! No Source specified."},
        {1028, "No can do! No record directory specified."}, {1029, "No can do! No cascade specified."},
        {1030, "No can do! No Source specified."},           {1031, "No can do! No record directory specified."},
        {1032, "No can do! No source specified."},           {1011, "No can do! No cascade specified."},
    };
    for (const auto& r : refusals) {
        // Toasts are cleared for each button so the size check proves that one click gives exactly
        // one toast.
        hook.toasts.clear();
        click(r.id);
        ASSERT_EQ(hook.toasts.size(), 1u) << r.id;
        EXPECT_EQ(hook.toasts[0].text, r.text) << r.id;
        // Every refusal is shown for 2000 ms.
        EXPECT_EQ(hook.toasts[0].durationMs, 2000);
    }
    // No refusal may leave a flag half set; every run and switch flag must still be false.
    const oskarda::RunState& state = dialog->runState();
    EXPECT_FALSE(state.running || state.small.detection || state.small.video || state.small.recording
                 || state.large.detection || state.large.video || state.large.recording);
    for (int id = 1026; id <= 1031; ++id)
        EXPECT_EQ(dialog->bitmapOf(id), 132);
    // The refused 1011 must not open a details window.
    EXPECT_TRUE(dialog->cascadeDetails().empty());

    // Start with a source but no cascade names the cascade.
    hook.toasts.clear();
    // With everything empty, Start names the source. With a source given it names the cascade, so
    // Start checks the source before the cascade.
    dialog->sourceCombo()->setEditText("clip.avi");
    click(1032);
    EXPECT_EQ(hook.toastTexts(), QStringList{"No can do! No cascade specified."});
    EXPECT_FALSE(dialog->runState().running);
}

TEST_F(OskardaWindow, TogglesSwitchTheirFlagAndBitmap)
{
    // Detection needs only text in the cascade combo, and recording needs only text in the
    // record-folder combo; the toggle does not read the file or test the folder.
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->recordFolderCombo()->setEditText("/tmp");
    click(1026);
    EXPECT_TRUE(dialog->runState().small.detection);
    EXPECT_EQ(dialog->bitmapOf(1026), 133);
    click(1031);
    EXPECT_TRUE(dialog->runState().large.recording);
    // The record folder is taken from the combo when the recording switch is turned on.
    EXPECT_EQ(dialog->runState().recordFolder(), "/tmp");
    // Off is never refused, even with the fields emptied.
    dialog->cascadeCombo()->setEditText("");
    click(1026);
    EXPECT_FALSE(dialog->runState().small.detection);
    EXPECT_EQ(dialog->bitmapOf(1026), 132);
    EXPECT_TRUE(hook.toasts.empty());
}

TEST_F(OskardaWindow, StartAndStop)
{
    // Three frames then an empty one, so the run reaches the end of its source shortly after
    // Start.
    useFakeFrames(3);
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->sourceCombo()->setEditText("faces.avi");
    // The folder does not exist, but recording is not switched on, so no recording toast may
    // appear and the only toast is the live notice.
    dialog->recordFolderCombo()->setEditText("/nonexistent-folder");
    click(1026); // detection of the small view
    click(1032);
    EXPECT_EQ(hook.toastTexts(), QStringList{"Analyzer is live!"});
    EXPECT_TRUE(dialog->runState().running);
    // Start turns on video for both views and shows bitmap 133 on both video switches, 1027 and
    // 1030.
    EXPECT_TRUE(dialog->runState().small.video && dialog->runState().large.video);
    EXPECT_EQ(dialog->bitmapOf(1027), 133);
    EXPECT_EQ(dialog->bitmapOf(1030), 133);
    // The source entered its list at Start.
    EXPECT_GE(dialog->sourceCombo()->findText("faces.avi"), 0);

    // A second Start while running is refused and leaves the run going.
    click(1032);
    EXPECT_EQ(hook.toastTexts().last(), "No can do! Analyzer is already running.");

    // Frames reach both views.
    ASSERT_TRUE(waitUntil([&] { return !dialog->viewArea(View::Large)->currentImage().isNull(); }, "a frame in the large view"));
    const QImage large = dialog->viewArea(View::Large)->currentImage();
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.format(), QImage::Format_RGB32);
    // The large view gets frames in RGB32 at 640 x 480, the size of its view area.
    EXPECT_EQ(large.size(), QSize(640, 480));

    click(1033);
    EXPECT_EQ(hook.toastTexts().last(), "Analyzer has stopped!");
    EXPECT_FALSE(dialog->runState().running);
    EXPECT_FALSE(dialog->runState().small.video || dialog->runState().large.video);
    EXPECT_EQ(dialog->bitmapOf(1027), 132);
    EXPECT_EQ(dialog->bitmapOf(1030), 132);
    // Stop clears the run and the video flags but keeps the small view's detection switch on, with
    // its bitmap at 133.
    EXPECT_TRUE(dialog->runState().small.detection); // survives Stop
    EXPECT_EQ(dialog->bitmapOf(1026), 133);

    // Start right after Stop waits for the finishing worker and runs again.
    click(1032);
    EXPECT_TRUE(dialog->runState().running);
    // Start right after Stop must leave a live worker, not a refusal or a run that has already
    // ended.
    EXPECT_TRUE(dialog->workerActive());
    // Stopping again leaves no live run when the test ends.
    click(1033);
}

TEST_F(OskardaWindow, ViewShowsTheDialogBackgroundBeforeTheFirstFrameAndRgb32After)
{
    const QImage before = dialog->grab(QRect(10, 10, 320, 240)).toImage();
    const QColor background = dialog->palette().color(QPalette::Window);
    // Before any frame is shown, the centre of the small view paints the dialog's window colour.
    EXPECT_EQ(before.pixelColor(160, 120).rgb(), background.rgb());

    // OpenCV order is B, G, R, A, so this is pure red with a zero fourth byte.
    cv::Mat bgra(240, 320, CV_8UC4, cv::Scalar(0, 0, 255, 0)); // red, fourth byte 0
    dialog->presentFrame(View::Small, bgra);
    // Events are processed so the view repaints before it is grabbed.
    QApplication::processEvents();
    const QImage after = dialog->grab(QRect(10, 10, 320, 240)).toImage();
    // The centre pixel comes out opaque red: the zero fourth byte does not make the frame
    // transparent.
    EXPECT_EQ(after.pixelColor(160, 120).rgb(), QColor(255, 0, 0).rgb());
}

TEST_F(OskardaWindow, RunFailuresAreToldAndTheWindowGoesIdle)
{
    QTemporaryDir folder;
    QFile garbage(folder.filePath("garbage.xml"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The file exists but holds no cascade, so the switches accept it and the failure only appears
    // when the run loads it.
    garbage.write("no cascade here");
    garbage.close();
    useFakeFrames(1000);
    dialog->cascadeCombo()->setEditText(garbage.fileName());
    dialog->sourceCombo()->setEditText("faces.avi");
    // Turning on large-view detection makes the run load the cascade.
    click(1029);
    click(1032);
    // The load fails on the worker, so the toast is awaited, not checked straight after the click.
    ASSERT_TRUE(waitUntil([&] { return toastShown("No can do! Cascade does not load."); }, "the cascade's toast"));
    EXPECT_FALSE(dialog->runState().running);
    EXPECT_EQ(dialog->bitmapOf(1030), 132);
    // A failed run ends without the "Analyzer has stopped!" toast that a user's Stop shows, and
    // its video switch goes back to 132.
    EXPECT_FALSE(hook.toastTexts().contains("Analyzer has stopped!"));
}

TEST_F(OskardaWindow, RecordingThatCannotOpenTurnsItsSwitchOff)
{
    useFakeFrames(1000);
    QTemporaryDir folder;
    // The path lies inside a fresh temporary folder and is never created, so recording cannot open
    // there.
    const QString missing = folder.filePath("missing");
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->sourceCombo()->setEditText("faces.avi");
    dialog->recordFolderCombo()->setEditText(missing);
    click(1028);
    click(1032);
    const QString text = "No can do! Cannot record to " + missing + ".";
    ASSERT_TRUE(waitUntil([&] { return toastShown(text); }, "the recording's toast"));
    // With 1000 frames the run keeps going after the failure, yet the toast appears only once.
    EXPECT_EQ(hook.toastTexts().count(text), 1);
    EXPECT_FALSE(dialog->runState().small.recording);
    EXPECT_EQ(dialog->bitmapOf(1028), 132);
    // Only the recording switch is turned off; the run itself continues.
    EXPECT_TRUE(dialog->runState().running); // the run itself goes on
    click(1033);
}

TEST_F(OskardaWindow, SourceThatDoesNotOpenGivesExactlyOneToast)
{
    // UnopenedSources hands out sources that never open and counts every read attempt in reads.
    const detection::testing::UnopenedSources nothing;
    dialog->setFrameSourceFactory(nothing.factory());
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->sourceCombo()->setEditText("nothing.avi");
    click(1032);
    const QString text = "No can do! Source does not open.";
    ASSERT_TRUE(waitUntil([&] { return toastShown(text); }, "the source's toast"));
    // The run keeps asking the source, backing off between reads, and says nothing more.
    const long long readsAtTheToast = nothing.reads->load();
    // Five more reads after the toast show that the run keeps trying rather than ending.
    ASSERT_TRUE(waitUntil([&] { return nothing.reads->load() >= readsAtTheToast + 5; }, "five more reads"));
    // The source toast is still shown only once after those extra reads.
    EXPECT_EQ(hook.toastTexts().count(text), 1);
    EXPECT_TRUE(dialog->runState().running);
    click(1033);
}

TEST_F(OskardaWindow, APipeAsTheSourceDoesNotOpenAndTheWindowClosesAtOnce)
{
    QTemporaryDir folder;
    // The named pipe is given a .png name, yet it is neither a still nor a video.
    platform::testing::NamedPipe pipe(folder.filePath("still.png")); // neither a still nor a video
    ASSERT_TRUE(pipe.made());
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->sourceCombo()->setEditText(pipe.path());
    click(1032);
    // The helper takes three actions: a check that the refusal was shown, the close itself, and a
    // check that the worker is gone and the window hidden.
    detection::testing::expectRefusedAndClosedAtOnce(
        pipe, [&] { return hook.toastTexts().contains("No can do! Source does not open."); },
        [&] { dialog->reject(); }, [&] { return !dialog->workerActive() && !dialog->isVisible(); });
    // The .png name must not lead to the still-image toast.
    EXPECT_FALSE(hook.toastTexts().contains("No can do! Still image cannot be read."));
}

TEST_F(OskardaWindow, ClosingDuringARunJoinsTheWorker)
{
    // 100000 frames keep the run inside its loop until the window closes.
    useFakeFrames(100000);
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->sourceCombo()->setEditText("faces.avi");
    click(1026);
    click(1029);
    click(1032);
    // The run is inside its frame loop once a frame has reached a view.
    ASSERT_TRUE(waitUntil([&] { return !dialog->viewArea(View::Large)->currentImage().isNull(); }, "a frame in the large view"));
    ASSERT_TRUE(dialog->workerActive());
    // reject must wait for the worker to finish before it returns, so both checks right after it
    // hold without polling.
    dialog->reject();
    EXPECT_FALSE(dialog->workerActive());
    EXPECT_FALSE(dialog->isVisible());
    // Destroying the dialog inside the test also covers tearing it down after such a close.
    dialog.reset();
}

// A stream that accepts and never sends holds its run in the open for up to its time-out: the
// window leaves the screen at once all the same, with the cascade's details it opened.
TEST_F(OskardaWindow, ClosingWhileTheSourceOpensLeavesTheScreenAtOnce)
{
    detection::testing::HeldOpenings held;
    dialog->setFrameSourceFactory(held.factory());
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->sourceCombo()->setEditText("rtsp://127.0.0.1/silent");
    // The details window is opened first, so closing must also deal with a window the dialog
    // opened.
    click(1011);
    ASSERT_EQ(dialog->cascadeDetails().size(), 1u);
    click(1032);
    // The source's opening is now held, leaving the worker stuck before its first read.
    ASSERT_TRUE(held.waitUntilHeld());
    hook.toasts.clear();
    // accept has to take the window off the screen while the opening is still held, not wait for
    // the time-out.
    EXPECT_TRUE(widgets::testing::leavesTheScreenWhileHeld(*dialog, held, [&] { dialog->accept(); }));
    EXPECT_FALSE(dialog->workerActive());
    EXPECT_FALSE(held.heldTooLong());
    // Closing must not produce any toast, neither from the close nor from the opening it cut
    // short.
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join(", ").toStdString();
}

// The run says so before its first read; once closing has begun, that notice is not shown.
TEST_F(OskardaWindow, ASourceThatDoesNotOpenSaysNothingOnceClosingHasBegun)
{
    const detection::testing::UnopenedSources nothing;
    dialog->setFrameSourceFactory(nothing.factory());
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    dialog->sourceCombo()->setEditText("nothing.avi");
    click(1032);
    // Events are held while waiting, so the toast for the unopened source is sent but not yet
    // delivered when the close begins.
    ASSERT_TRUE(platform::testing::waitUntilWithEventsHeld([&] { return nothing.reads->load() >= 1; },
                                                           "the run's first read, its notice on the way"));
    dialog->reject();
    // The held events are delivered here, after closing has begun, and the notice among them must
    // not appear.
    QCoreApplication::processEvents();
    EXPECT_FALSE(toastShown("No can do! Source does not open."));
    EXPECT_FALSE(dialog->workerActive());
}

TEST_F(OskardaWindow, SlidersSetTheDetectorValues)
{
    auto* scale = control<QSlider>(*dialog, "1001");
    auto* neighbours = control<QSlider>(*dialog, "1004");
    const struct {
        int position;
        double scaleFactor;
        int neighbours;
    } cases[] = {{5, 1.10, 7}, {10, 1.15, 12}, {0, 1.05, 2}};
    for (const auto& c : cases) {
        scale->setValue(c.position);
        neighbours->setValue(c.position);
        EXPECT_DOUBLE_EQ(dialog->runState().scaleFactor, c.scaleFactor);
        EXPECT_EQ(dialog->runState().minNeighbours, c.neighbours);
        ASSERT_TRUE(dialog->scaleFactorMeter()->value().has_value());
        // The scale meter shows the factor minus one, and its scale starts at 0.05, the value at
        // step 0.
        EXPECT_NEAR(*dialog->scaleFactorMeter()->value(), c.scaleFactor - 1.0, 1e-12); // 0.05, 0.10, 0.15
        EXPECT_DOUBLE_EQ(*dialog->neighboursMeter()->value(), c.neighbours);
    }
    EXPECT_DOUBLE_EQ(dialog->scaleFactorMeter()->scale().minimum, 0.05);
    // The neighbours meter shows the count itself, and its scale starts at 2, the value at step 0.
    EXPECT_DOUBLE_EQ(dialog->neighboursMeter()->scale().minimum, 2.0);
}

TEST_F(OskardaWindow, RestingOnAButtonShowsItsHelp)
{
    // The hover handler is the dialog's one ButtonHoverProc child.
    ASSERT_EQ(dialog->hoverHelp(), dialog->findChild<ButtonHoverProc*>());
    widgets::testing::expectHoverHelp(*dialog,
                                      {
                                          {"1026", "Start/Stop AI", 60},
                                          {"1027", "Activate/De-Activate Video", 120},
                                          {"1028", "Start/Stop Recording", 90},
                                          {"1029", "Start/Stop AI", 60},
                                          {"1030", "Activate/De-Activate Video", 120},
                                          {"1031", "Start/Stop Recording", 90},
                                          {"1032", "Start the analyzer", 80},
                                          {"1033", "Stop the analyzer", 80},
                                      },
                                      QPoint(700, 300));
}

TEST_F(OskardaWindow, WhiteIsMirrored)
{
    EXPECT_TRUE(dialog->runState().white);
    // Clicking Black clears runState().white, and clicking White sets it again.
    control<QRadioButton>(*dialog, "1013")->click();
    EXPECT_FALSE(dialog->runState().white);
    control<QRadioButton>(*dialog, "1012")->click();
    EXPECT_TRUE(dialog->runState().white);
}

TEST_F(OskardaWindow, CascadeDetailsTwice)
{
    dialog->cascadeCombo()->setEditText(kLbpImproved);
    click(1011);
    // Each click opens a window of its own, so two clicks give two details windows.
    click(1011);
    ASSERT_EQ(dialog->cascadeDetails().size(), 2u);
    // The expected values are read from the cascade file itself: entry 0 is "BOOST" and entry 13
    // is "19".
    const auto expected = cascade::CascadeParameters(cascade::readParameterTagText(kLbpImproved));
    EXPECT_EQ(expected[0], "BOOST");
    EXPECT_EQ(expected[13], "19");
    for (CCascadeDetails* details : dialog->cascadeDetails()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(details, platform::testing::scaledMs(platform::testing::kDefaultWait)));
        EXPECT_EQ(details->windowTitle(), "Cascade Details");
        EXPECT_EQ(details->values(), expected);
        // Dark text pixels begin near (10, 15) for the names and (120, 15) for the values.
        const QImage grab = details->grab().toImage();
        const auto darkIn = [&](QRect r) { return platform::testing::darkPixels(grab, r, 100) > 0; };
        EXPECT_TRUE(darkIn(QRect(10, 15, 40, 12)));
        EXPECT_TRUE(darkIn(QRect(120, 15, 40, 12)));
        // Nothing dark appears in the top 14 rows or in the left 9 columns, so the text starts at
        // (10, 15) or further right and lower.
        EXPECT_FALSE(darkIn(QRect(0, 0, 200, 14)));
        EXPECT_FALSE(darkIn(QRect(0, 15, 9, 200)));
        // OK hides it; it is not destroyed.
        control<QPushButton>(*details, "1")->click();
        // The hidden window stays in cascadeDetails().
        EXPECT_FALSE(details->isVisible());
    }
}

TEST_F(OskardaWindow, CascadeDetailsOfABadFileShowsTheNames)
{
    QTemporaryDir folder;
    QFile binary(folder.filePath("binary.xml"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // 200000 bytes of 0xff give a file that cannot be parsed; the second path names a file that
    // does not exist.
    binary.write(QByteArray(200000, '\xff'));
    binary.close();
    for (const QString& path : {binary.fileName(), folder.filePath("missing.xml")}) {
        dialog->cascadeCombo()->setEditText(path);
        click(1011);
        // Each click adds a new window at the back of the list, so back() is the one just opened.
        CCascadeDetails* details = dialog->cascadeDetails().back();
        for (const QString& v : details->values())
            EXPECT_TRUE(v.isEmpty());
        details->grab(); // paints without trouble
    }
}

TEST_F(OskardaWindow, WideningMovesOnlyTheSourceCombo)
{
    std::map<QWidget*, QRect> before;
    // Only the dialog's direct children are recorded, so the widgets inside the combos are left
    // out.
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before[w] = w->geometry();
    dialog->resize(dialog->width() + 100, dialog->height());
    QApplication::processEvents();
    for (const auto& [w, rect] : before) {
        if (w == dialog->sourceCombo())
            EXPECT_EQ(w->geometry(), rect.translated(100, 0));
        else
            EXPECT_EQ(w->geometry(), rect) << w->objectName().toStdString();
    }
}

TEST_F(OskardaWindow, OkStoresTheListsAndEscDoesNot)
{
    QTemporaryDir folder;
    // The hook answers the file prompts in order: the first answer goes to the cascade (1008), the
    // second to the source (1009). The folder answer goes to the record folder (1010).
    hook.fileAnswers = {kFaceCascade, "/videos/a.avi"};
    hook.folderAnswers = {folder.path()};
    click(1008);
    click(1009);
    click(1010);
    EXPECT_EQ(dialog->cascadeCombo()->currentText(), kFaceCascade);
    EXPECT_GE(dialog->cascadeCombo()->findText(kFaceCascade), 0);
    EXPECT_EQ(dialog->runState().recordFolder(), folder.path());

    platform::ProfileStore profile;
    dialog->reject();
    // After Esc the cascade section still holds the empty value it started with, so reject stored
    // nothing.
    EXPECT_EQ(profile.readBinary("COskardaDlg_Cascade", "Data"), QByteArray()); // as cleared

    // Assigning the new dialog destroys the old one, and the hook is given its answers again for
    // the new dialog.
    dialog = std::make_unique<COskardaDlg>();
    hook.fileAnswers = {kFaceCascade, "/videos/a.avi"};
    hook.folderAnswers = {folder.path()};
    click(1008);
    click(1009);
    click(1010);
    dialog->accept();
    const struct {
        const char* section;
        QString entry;
    } stored[] = {{"COskardaDlg_Cascade", kFaceCascade},
                  {"COskardaDlg_Source", "/videos/a.avi"},
                  {"COskardaDlg_RecordDirectory", folder.path()}};
    for (const auto& s : stored) {
        const auto blob = profile.readBinary(s.section, "Data");
        ASSERT_TRUE(blob.has_value()) << s.section;
        // Each section is stored as 8 slots of 2048 bytes, 16384 bytes in all, whatever the number
        // of entries.
        EXPECT_EQ(blob->size(), 8 * 2048);
        QByteArray expected(8 * 2048, '\0');
        for (int i = 0; i < s.entry.size(); ++i) {
            // Each character is stored as UTF-16 little-endian, low byte first; "/" (0x002F)
            // becomes 0x2F, 0x00. All bytes after the text stay zero.
            expected[2 * i] = char(s.entry.at(i).unicode() & 0xff);
            expected[2 * i + 1] = char(s.entry.at(i).unicode() >> 8);
        }
        EXPECT_EQ(*blob, expected) << s.section;
        EXPECT_EQ(CPersist(s.section, PersistShapes::Standard).entries(), QStringList{s.entry});
    }
    // The next window starts with them.
    dialog = std::make_unique<COskardaDlg>();
    // The next window loads the stored source into its list, but its edit text starts empty.
    EXPECT_GE(dialog->sourceCombo()->findText("/videos/a.avi"), 0);
    EXPECT_EQ(dialog->sourceCombo()->currentText(), "");
}

TEST_F(OskardaWindow, CancelledDialogsChangeNothing)
{
    // The hook holds no answers here, so every prompt counts as cancelled.
    click(1008);
    click(1009);
    click(1010);
    // After the cancelled prompts, all three combos still hold no items.
    EXPECT_EQ(dialog->cascadeCombo()->count() + dialog->sourceCombo()->count() + dialog->recordFolderCombo()->count(),
              0);
    EXPECT_EQ(dialog->cascadeCombo()->currentText(), "");
    EXPECT_EQ(dialog->runState().recordFolder(), "");
}

TEST_F(OskardaWindow, EnterDoesWhatOkDoesAndTheSourceFilterShowsEachPatternOnce)
{
    hook.fileAnswers = {"/videos/b.avi"};
    click(1009);
    // The filter lists each video pattern once, followed by All Files.
    EXPECT_EQ(hook.fileFilters, QStringList({"Videos (*.avi *.mpg *.mov);;All Files (*)"}));

    // Enter with a run live: the run ends, the lists are stored, the window closes.
    useFakeFrames(100000);
    // The source text is the one picked above, and the fake factory ignores it.
    dialog->cascadeCombo()->setEditText(kFaceCascade);
    click(1032);
    ASSERT_TRUE(dialog->workerActive());
    // Return is typed into the source combo, not sent to a button.
    QTest::keyClick(dialog->sourceCombo(), Qt::Key_Return);
    // Return ends the run before the window closes, just as OK does.
    EXPECT_FALSE(dialog->workerActive());
    EXPECT_FALSE(dialog->isVisible());
    // Return counts as an accept, so the source list is stored.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(CPersist("COskardaDlg_Source", PersistShapes::Standard).entries(), QStringList{"/videos/b.avi"});
}

TEST_F(OskardaWindow, EnterHidesTheCascadeDetails)
{
    dialog->cascadeCombo()->setEditText(kLbpImproved);
    click(1011);
    ASSERT_EQ(dialog->cascadeDetails().size(), 1u);
    CCascadeDetails* details = dialog->cascadeDetails().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(details, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    // In the details window OK is the default button, so Return hides that window.
    EXPECT_TRUE(control<QPushButton>(*details, "1")->isDefault());
    QTest::keyClick(details, Qt::Key_Return);
    EXPECT_FALSE(details->isVisible());
    // Return in the details window hides only that window; the main dialog stays open.
    EXPECT_TRUE(dialog->isVisible());
}

TEST(OskardaRecentLists, PickAddsTheTypedTextOnly)
{
    // This test is not a fixture test, so it builds its own hook and clears the three lists
    // itself.
    platform::RecordingUiHook hook;
    platform::testing::clearRecentLists(kSections);
    {
        CPersist stored("COskardaDlg_Source", PersistShapes::Standard);
        // The entries are saved in the order b, then a.
        stored.AddItem("/videos/b.avi");
        stored.AddItem("/videos/a.avi");
        ASSERT_TRUE(stored.Save());
    }
    COskardaDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QComboBox* box = dialog.sourceCombo();
    ASSERT_EQ(box->count(), 2);
    // The combo shows the entries sorted, so a comes first although b was saved first.
    EXPECT_EQ(box->itemText(0), "/videos/a.avi"); // sorted
    EXPECT_EQ(box->currentText(), "");
    const auto type = [box](const QString& text) {
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(box->lineEdit(), text);
    };
    // Down arrow in the line edit is the pick that may add the typed text to the list.
    const auto pick = [box] { QTest::keyClick(box->lineEdit(), Qt::Key_Down); };

    type("/videos/typed.avi");
    pick();
    // Text not yet in the list is added when it is picked.
    EXPECT_EQ(box->count(), 3);
    EXPECT_GE(box->findText("/videos/typed.avi"), 0);

    pick(); // straight from the list: the text before was an item
    // Picking again right after an added item adds nothing.
    EXPECT_EQ(box->count(), 3);

    type("/VIDEOS/A"); // a prefix of an item, in any case
    pick();
    // Text that begins an item, compared without regard to case, adds nothing either.
    EXPECT_EQ(box->count(), 3);

    dialog.accept();
    // The stored order is b, a, then the typed entry: the list keeps saved and added order, not
    // the combo's sorted order.
    EXPECT_EQ(CPersist("COskardaDlg_Source", PersistShapes::Standard).entries(),
              (QStringList{"/videos/b.avi", "/videos/a.avi", "/videos/typed.avi"}));
    // Typing is capped at 509 characters.
    type(QString(600, 'x'));
    // Typing 600 characters leaves 509 in the edit text, the cap checked in ControlTable.
    EXPECT_EQ(box->currentText().size(), 509);
}

TEST(OskardaRecentLists, DamagedProfileValuesStillOpenTheWindow)
{
    platform::RecordingUiHook hook;
    platform::ProfileStore profile;
    // 3048 bytes hold one whole 2048-byte slot, then 1000 bytes of a second slot that is cut
    // short.
    QByteArray half(2048 + 1000, '\0'); // one whole slot, then a cut one
    const QString entry = "/cascades/a.xml";
    for (int i = 0; i < entry.size(); ++i)
        half[2 * i] = char(entry.at(i).unicode());
    // The cut slot starts with "x", yet it is not loaded as an entry.
    half[2048] = 'x';
    ASSERT_TRUE(profile.writeBinary("COskardaDlg_Cascade", "Data", half));
    // 100000 bytes of 0xff may load as entries, but the list is capped at 8 items of at most 511
    // characters each.
    ASSERT_TRUE(profile.writeBinary("COskardaDlg_Source", "Data", QByteArray(100000, '\xff')));
    // A 3-byte value is shorter than one slot, so no entry loads from it.
    ASSERT_TRUE(profile.writeBinary("COskardaDlg_RecordDirectory", "Data", QByteArray(3, 'a')));
    COskardaDlg dialog;
    // Only the whole slot is loaded, so the cascade list holds just the written entry.
    EXPECT_EQ(dialog.cascadeCombo()->count(), 1);
    EXPECT_EQ(dialog.cascadeCombo()->itemText(0), entry);
    EXPECT_LE(dialog.sourceCombo()->count(), 8);
    for (int i = 0; i < dialog.sourceCombo()->count(); ++i)
        EXPECT_LE(dialog.sourceCombo()->itemText(i).size(), 511);
    EXPECT_EQ(dialog.recordFolderCombo()->count(), 0);
}

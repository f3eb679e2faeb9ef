// Confidence's main window, offscreen; toasts and file dialogs answered through the test hook,
// frames from fake sources.
#include "confidence/ui/CConfidenceChart.h"
#include "confidence/ui/CConfidenceDlg.h"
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

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <atomic>

using confidence::CConfidenceDlg;
using detection::testing::EndlessFaces;
using detection::testing::FakeFrameSource;
using detection::testing::UnopenedSources;

using platform::testing::control;
using platform::testing::dluPoint;
using platform::testing::edges;
using platform::testing::items;
using platform::testing::waitUntil;

namespace {

// Paths of the two cascades used by these tests. The LBP one fills at least twelve of the fourteen
// parameter slots checked below, while the Haar one fills exactly seven, which lets one test show
// that a second pick replaces every value of the first.
const QString kHaarFace = detection::testing::haarFaceCascade();
const QString kLbpImproved = detection::testing::lbpImprovedFaceCascade();
// Profile sections of the two recent lists, handed to the harness. OkStores… pairs index 0 with
// the cascade path and index 1 with the source path when it reads them back.
const char* const kSections[] = {"CConfidenceDlg_Cascade", "CConfidenceDlg_Source"};

// Loose threshold for the bar fill: a pixel counts as green when green is above 150 and red and
// blue are both below 80. Pure (0,255,0) passes, and white (255,255,255) fails on red.
bool isGreen(QRgb p) { return qGreen(p) > 150 && qRed(p) < 80 && qBlue(p) < 80; }

// Fixture over the shared main-window harness, which supplies the dialog, the recording hook and
// click() used in every test below.
class ConfidenceWindow : public widgets::testing::MainWindowTest<CConfidenceDlg> {
protected:
    ConfidenceWindow() : MainWindowTest(kSections) {}
    // Pending events are processed first so queued repaints land before the grab. The ARGB32
    // conversion gives pixel() a fixed format, so comparisons with 0xFFFFFFFF and qRgb values
    // hold.
    QImage grabbed()
    {
        QApplication::processEvents();
        return dialog->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // True when a 30×12 box with its top-left at the given point holds any pixel darker than 100,
    // which the tests use to tell that text was painted there. At (10,254) the box spans x 10–39
    // and y 254–265.
    bool darkRightOf(const QImage& image, QPoint at) const
    {
        return platform::testing::darkPixels(image, QRect(at, QSize(30, 12)), 100) > 0;
    }
};

} // namespace

TEST_F(ConfidenceWindow, ControlTable)
{
    EXPECT_EQ(dialog->windowTitle(), "Brix Confidence");
    // The expected size is given in dialog units, so the check holds whatever font metrics the
    // platform uses.
    EXPECT_EQ(dialog->size(), platform::dluSize(411, 272));
    // Buttons: their captions checked where given.
    widgets::testing::expectControls(*dialog, {
        {"1", "OK", platform::dluRect(354, 246, 50, 14)},
        {"1000", nullptr, platform::dluRect(6, 234, 100, 12)},
        {"1001", nullptr, platform::dluRect(114, 234, 100, 12)},
        {"1004", "...", platform::dluRect(384, 186, 20, 14)},
        {"1005", "...", platform::dluRect(384, 216, 20, 14)},
        {"1006", nullptr, platform::dluRect(228, 240, 96, 12)},
        {"1007", "White", platform::dluRect(150, 258, 30, 10)},
        {"1008", "Black", platform::dluRect(186, 258, 32, 10)},
        {"1024", "", edges(492, 406, 508, 422)},
        {"1025", "", edges(512, 406, 528, 422)},
    });
    // Only position and width are compared for the two combos. The 30-unit height in the table is
    // not checked against the widget.
    for (const auto& [id, rect] : {std::pair{"1002", platform::dluRect(228, 186, 150, 30)},
                                   std::pair{"1003", platform::dluRect(228, 216, 150, 30)}}) {
        auto* combo = control<QComboBox>(*dialog, id);
        ASSERT_NE(combo, nullptr) << id;
        EXPECT_EQ(combo->pos(), rect.topLeft()) << id;
        EXPECT_EQ(combo->width(), rect.width()) << id;
        // Both histories cap typed text at 509 characters.
        EXPECT_EQ(RecentCombo::typingLimit(combo), 509) << id;
    }
    ASSERT_NO_FATAL_FAILURE(platform::testing::expectLabels(*dialog, {
        {"stageType", dluPoint(228, 6)},     {"maxFalseAlarm", dluPoint(228, 150)}, {"weightTrimRate", dluPoint(318, 6)},
        {"stageNum", dluPoint(318, 150)},    {"Cascade", dluPoint(228, 174)},       {"Source", dluPoint(228, 204)},
        {"Scale Factor", dluPoint(6, 226)},  {"Neighbors", dluPoint(114, 226)},     {"Speed", dluPoint(231, 232)},
        {"ROI Color", dluPoint(150, 250)},   {"Slow", dluPoint(231, 251)},          {"Fast", dluPoint(305, 251)},
    }));
    EXPECT_EQ(dialog->findChildren<QLabel*>().size(), 14 + 8);
    // These two are plain pixels, not dialog units. The chart's rectangle pins its kX, kY, kWidth
    // and kHeight to 26, 258, 311 and 102, because the chart sets its own geometry from them.
    EXPECT_EQ(dialog->viewArea()->geometry(), QRect(10, 10, 320, 240));
    EXPECT_EQ(dialog->chart()->geometry(), QRect(26, 258, 311, 102));

    // Hover help must be the one ButtonHoverProc child of the dialog, not a second instance.
    ASSERT_EQ(dialog->hoverHelp(), dialog->findChild<ButtonHoverProc*>());
    widgets::testing::expectHoverHelp(
        *dialog, {{"1024", "Start the analyzer", 80}, {"1025", "Stop the analyzer", 80}}, QPoint(5, 440));
}

TEST_F(ConfidenceWindow, InitialState)
{
    // Sliders start at scale 10, neighbours 3 and speed 20, all on a 1–20 range.
    EXPECT_EQ(dialog->scaleSlider()->value(), 10);
    EXPECT_EQ(dialog->neighboursSlider()->value(), 3);
    EXPECT_EQ(dialog->speedSlider()->value(), 20);
    for (QSlider* s : {dialog->scaleSlider(), dialog->neighboursSlider(), dialog->speedSlider()}) {
        EXPECT_EQ(s->minimum(), 1);
        EXPECT_EQ(s->maximum(), 20);
    }
    EXPECT_TRUE(dialog->whiteRadio()->isChecked());
    // The run state mirrors the controls from construction, before any slider moves.
    EXPECT_EQ(dialog->confidenceState().speed, 20);
    EXPECT_EQ(dialog->confidenceState().minNeighbours, 3);
    EXPECT_TRUE(dialog->confidenceState().white);
    EXPECT_EQ(dialog->scaleBarValue(), 10);
    EXPECT_EQ(dialog->neighboursBarValue(), 3);
    EXPECT_EQ(dialog->scaleText(), "10   ");
    EXPECT_EQ(dialog->neighboursText(), "3   ");
    EXPECT_TRUE(hook.toasts.empty());
    // The axis labels beside the chart.
    const QImage image = grabbed();
    // The chart occupies y 258–359, so these two boxes sit by its top and its bottom edges.
    EXPECT_TRUE(darkRightOf(image, QPoint(10, 254)));
    EXPECT_TRUE(darkRightOf(image, QPoint(10, 350)));

    // setValue and click change the state at once, with no event processing in between.
    dialog->speedSlider()->setValue(1);
    EXPECT_EQ(dialog->confidenceState().speed, 1);
    control<QRadioButton>(*dialog, "1008")->click();
    EXPECT_FALSE(dialog->confidenceState().white);
}

TEST_F(ConfidenceWindow, ParametersOfThePickedCascade)
{
    // The hook answers the next file dialog with this path, so the browse button picks it without
    // any UI.
    hook.fileAnswers = {kLbpImproved};
    click("1004");
    // The expected values come from the same tag reader the window uses, so the check pins the
    // window to that reader. The literal checks that follow pin the reader to the file.
    const auto expected = cascade::CascadeParameters(cascade::readParameterTagText(kLbpImproved));
    EXPECT_EQ(dialog->parameters(), expected);
    EXPECT_EQ(expected[0], "BOOST");
    EXPECT_EQ(expected[1], "LBP");
    EXPECT_EQ(expected[2], "45");
    EXPECT_EQ(expected[3], "45");
    EXPECT_EQ(expected[4], "GAB");
    EXPECT_EQ(expected[12], "");
    EXPECT_EQ(expected[13], "19");
    // The picked path becomes the only history item.
    EXPECT_EQ(items(dialog->cascadeCombo()), QStringList{kLbpImproved});
    const QImage image = grabbed();
    // Parameter values are drawn as text in two columns, at x 341 and x 480, on the row at y 28.
    EXPECT_TRUE(darkRightOf(image, QPoint(341, 28)));
    EXPECT_TRUE(darkRightOf(image, QPoint(480, 28)));

    // Then a cascade with only seven of the tags: nothing of the first stays.
    hook.fileAnswers = {kHaarFace};
    click("1004");
    // Counts non-empty slots to show the Haar cascade fills exactly seven.
    int filled = 0;
    for (const QString& value : dialog->parameters())
        filled += value.isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, 7);
    EXPECT_EQ(dialog->parameters(), cascade::CascadeParameters(cascade::readParameterTagText(kHaarFace)));
    EXPECT_EQ(dialog->parameters()[4], ""); // boostType: "GAB" is gone from its place
    // Rows are 39 pixels apart, so row 4 is at y 28 + 156 = 184. Nothing dark there shows the old
    // "GAB" text was wiped, not only the value.
    EXPECT_FALSE(darkRightOf(grabbed(), QPoint(341, 28 + 39 * 4)));
}

TEST_F(ConfidenceWindow, ARecentCascadeThatIsGoneShowsEmptyValues)
{
    QTemporaryDir folder;
    const QString gone = folder.filePath("gone.xml");
    // A copy is used so the file can be deleted after the pick without touching the shared sample.
    ASSERT_TRUE(QFile::copy(kLbpImproved, gone));
    hook.fileAnswers = {gone};
    click("1004");
    ASSERT_EQ(dialog->parameters()[13], "19");
    ASSERT_TRUE(QFile::remove(gone));
    const int index = dialog->cascadeCombo()->findText(gone);
    ASSERT_GE(index, 0);
    // Emitting activated mimics choosing the item from the list, which rereads the file instead of
    // browsing. The file is gone, so every slot is cleared while the path stays.
    emit dialog->cascadeCombo()->activated(index);
    for (const QString& value : dialog->parameters())
        EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(dialog->cascadePath(), gone);
    EXPECT_EQ(items(dialog->cascadeCombo()), QStringList{gone}); // a pick adds nothing
}

TEST_F(ConfidenceWindow, SlidersDriveValuesBarsAndTexts)
{
    const struct {
        int position;
        double scale;
    } scales[] = {{1, 1.02}, {10, 1.20}, {20, 1.40}};
    for (const auto& s : scales) {
        SCOPED_TRACE(s.position);
        dialog->scaleSlider()->setValue(s.position);
        EXPECT_DOUBLE_EQ(dialog->confidenceState().scaleFactor, s.scale);
        EXPECT_EQ(dialog->scaleText(), QString::number(s.position) + "   ");
        // Green from x 14 to about 14 + 7 v, white after it.
        const QImage image = grabbed();
        // At position 10 the bar ends at x 84, so x 80 is green and x 86 is white. x 157 lies
        // beyond even the longest bar, 14 + 140 = 154.
        const int end = 14 + 7 * s.position;
        EXPECT_TRUE(isGreen(image.pixel(16, 403)));
        EXPECT_TRUE(isGreen(image.pixel(end - 4, 403)));
        EXPECT_EQ(image.pixel(end + 2, 403), 0xFFFFFFFF);
        EXPECT_EQ(image.pixel(157, 403), 0xFFFFFFFF);
    }
    dialog->scaleSlider()->setValue(5);
    const QImage shorter = grabbed();
    // At position 5 the bar ends at x 49. Nothing green from x 52 on shows the longer bar drawn
    // before was erased.
    for (int x = 14 + 35 + 3; x <= 160; ++x)
        ASSERT_FALSE(isGreen(shorter.pixel(x, 403))) << x;

    dialog->neighboursSlider()->setValue(1);
    EXPECT_EQ(dialog->confidenceState().minNeighbours, 1);
    // Neighbour values use a different padding from the scale text: " 1 " for one digit and "20 "
    // for two.
    EXPECT_EQ(dialog->neighboursText(), " 1 ");
    dialog->neighboursSlider()->setValue(20);
    EXPECT_EQ(dialog->confidenceState().minNeighbours, 20);
    EXPECT_EQ(dialog->neighboursText(), "20 ");
    // The texts and bars are painted from state: a repaint keeps them.
    dialog->repaint();
    const QImage image = grabbed();
    // The neighbours bar starts at x 177 with the same 7 pixels per step, so at 20 it ends at 317,
    // and x 313 lies inside it.
    EXPECT_TRUE(isGreen(image.pixel(177 + 7 * 20 - 4, 403)));
    EXPECT_TRUE(darkRightOf(image, QPoint(177, 410)));
}

TEST_F(ConfidenceWindow, StartRefusals)
{
    QTemporaryDir folder;
    QFile garbage(folder.filePath("garbage.xml"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The XML is cut off mid-element, so the cascade file exists but cannot load.
    garbage.write("<?xml version=\"1.0\"?><opencv_storage><cascade>broken");
    garbage.close();
    const struct {
        const char* name;
        QString source, cascade;
        const char* toast;
    } cases[] = {
        {"empty source", "", kHaarFace, "No can do! No source specified."},
        {"empty cascade", "faces.avi", "", "No can do! No cascade specified."},
        {"missing file", "faces.avi", folder.filePath("missing.xml"), "No can do! Cascade does not load."},
        {"garbage", "faces.avi", garbage.fileName(), "No can do! Cascade does not load."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Toasts are cleared per case so each case must produce exactly one.
        hook.toasts.clear();
        dialog->sourceCombo()->setEditText(c.source);
        dialog->cascadeCombo()->setEditText(c.cascade);
        click("1024");
        EXPECT_EQ(hook.toastTexts(), QStringList{c.toast});
        EXPECT_EQ(hook.toasts[0].durationMs, 2000);
        EXPECT_EQ(dialog->workersRunning(), 0);
        // A refused start adds nothing to either history, even when the typed text is valid.
        EXPECT_EQ(dialog->sourceCombo()->count(), 0);
        EXPECT_EQ(dialog->cascadeCombo()->count(), 0);
    }
    hook.toasts.clear();
    // Stop with no run still reports that the analyzer has stopped.
    click("1025");
    EXPECT_EQ(hook.toastTexts(), QStringList{"Confidence has stopped!"});
}

TEST_F(ConfidenceWindow, StartRunsAtTheSlidersScale)
{
    EndlessFaces faces;
    // The fake factory replaces real file opening, so "faces.avi" need not exist.
    dialog->setFrameSourceFactory(faces.factory());
    dialog->sourceCombo()->setEditText("faces.avi");
    dialog->cascadeCombo()->setEditText(kHaarFace);
    click("1024");
    EXPECT_EQ(hook.toastTexts(), QStringList{"Confidence is live!"});
    // The default slider position 10 gives scale 1.20 for the run.
    EXPECT_DOUBLE_EQ(dialog->confidenceState().scaleFactor, 1.20);
    EXPECT_EQ(dialog->confidenceState().minNeighbours, 3);
    EXPECT_EQ(items(dialog->sourceCombo()), QStringList{"faces.avi"});
    EXPECT_EQ(dialog->cascadePath(), kHaarFace);
    EXPECT_EQ(dialog->workersRunning(), 1);
    // The view and the chart fill.
    VORANDEL_WAIT_UNTIL(!dialog->viewArea()->currentImage().isNull());
    // lastX is in dialog coordinates, because the chart's painter is shifted by its kX, so a value
    // above 26, the chart's left edge, means the line has advanced.
    VORANDEL_WAIT_UNTIL(dialog->chart()->state().lastX > 26);
    click("1025");
    // Stop is not waited on by click, so the test polls until the worker ends.
    VORANDEL_WAIT_UNTIL(dialog->workersRunning() == 0);
}

TEST_F(ConfidenceWindow, Histories)
{
    // A typed source, then a pick: the typed text is added.
    hook.fileAnswers = {QStringLiteral("/clips/B.avi")};
    click("1005");
    // A browse answer goes straight into the history.
    EXPECT_EQ(items(dialog->sourceCombo()), QStringList{"/clips/B.avi"});
    // The operator types, then chooses an item with the arrow key.
    QLineEdit* edit = dialog->sourceCombo()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("/clips/typed.avi"));
    // The arrow key is what commits the typed text to the list in this test.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(items(dialog->sourceCombo()), (QStringList{"/clips/B.avi", "/clips/typed.avi"}));
    // A case-insensitive prefix of an item is not added.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("/CLIPS/b"));
    QTest::keyClick(edit, Qt::Key_Down);
    // "/CLIPS/b" matches the start of "/clips/B.avi" when case is ignored, so the count stays at
    // 2.
    EXPECT_EQ(dialog->sourceCombo()->count(), 2);
    // A cancelled browse changes nothing.
    click("1004");
    EXPECT_EQ(dialog->cascadeCombo()->count(), 0);
    EXPECT_TRUE(dialog->cascadePath().isEmpty());
}

TEST_F(ConfidenceWindow, OkStoresBothListsEscAndTheCloseBoxNone)
{
    // Pass 0 rejects the dialog, as Esc would, and pass 1 closes it through the close box. Neither
    // may write either section.
    for (int closing = 0; closing < 2; ++closing) {
        hook.fileAnswers = {kHaarFace, QStringLiteral("clip.avi")};
        click("1004");
        click("1005");
        if (closing == 0)
            dialog->reject();
        else
            dialog->close();
        platform::ProfileStore profile;
        for (const char* section : kSections)
            EXPECT_TRUE(profile.readBinary(section, "Data").value_or(QByteArray()).isEmpty()) << section;
        // A fresh dialog is needed for the next pass and for the OK part below, since the old one
        // has closed.
        dialog = std::make_unique<CConfidenceDlg>();
    }
    hook.fileAnswers = {kHaarFace, QStringLiteral("clip.avi")};
    click("1004");
    click("1005");
    click("1");
    platform::ProfileStore profile;
    const QString expected[] = {kHaarFace, QStringLiteral("clip.avi")};
    for (int i = 0; i < 2; ++i) {
        // Each stored blob is 16384 bytes whatever the list holds, and reading it back through
        // CPersist yields just the one path.
        EXPECT_EQ(profile.readBinary(kSections[i], "Data").value_or(QByteArray()).size(), 16384) << kSections[i];
        EXPECT_EQ(CPersist(kSections[i], PersistShapes::Standard).entries(), QStringList{expected[i]});
    }
}

TEST_F(ConfidenceWindow, ASourceThatNeverOpensIsToldOnceAndStopEndsIt)
{
    const UnopenedSources nothing;
    dialog->setFrameSourceFactory(nothing.factory());
    // The source text is never interpreted here; the UnopenedSources factory fails to open
    // whatever it is given.
    dialog->sourceCombo()->setEditText("5");
    dialog->cascadeCombo()->setEditText(kHaarFace);
    click("1024");
    const QString text = QStringLiteral("No can do! Source does not open.");
    ASSERT_TRUE(waitUntil([&] { return hook.toastTexts().contains(text); }, "the source's toast"));
    // The run keeps asking the source, backing off between reads, and says nothing more.
    const long long readsAtTheToast = nothing.reads->load();
    ASSERT_TRUE(waitUntil([&] { return nothing.reads->load() >= readsAtTheToast + 5; }, "five more reads"));
    EXPECT_EQ(hook.toastTexts().count(text), 1);
    click("1025");
    VORANDEL_WAIT_UNTIL(dialog->workersRunning() == 0);
}

TEST_F(ConfidenceWindow, APngSourceShowsTheStillFirst)
{
    QTemporaryDir folder;
    const QString still = folder.filePath("still.png");
    ASSERT_TRUE(cv::imwrite(still.toStdString(), cv::Mat(120, 160, CV_8UC3, cv::Scalar(10, 200, 30))));
    // The factory gives an empty frame source, so any image in the view must have come from
    // reading the PNG itself.
    dialog->setFrameSourceFactory([](const detection::Source&) -> std::unique_ptr<detection::FrameSource> {
        return std::make_unique<FakeFrameSource>(FakeFrameSource::inOrder({}));
    });
    dialog->sourceCombo()->setEditText(still);
    dialog->cascadeCombo()->setEditText(kHaarFace);
    click("1024");
    VORANDEL_WAIT_UNTIL(!dialog->viewArea()->currentImage().isNull());
    const QImage view = dialog->viewArea()->currentImage();
    EXPECT_EQ(view.size(), QSize(320, 240));
    // The still is 160×120 and shown at 320×240. OpenCV's BGR (10,200,30) shows as RGB
    // (30,200,10), which proves the channel order is swapped on display.
    EXPECT_EQ(view.pixel(160, 120), qRgb(30, 200, 10));
    click("1025");
}

TEST_F(ConfidenceWindow, TwoStartsOnTwoSourcesBothChartUntilOneStop)
{
    EndlessFaces first, second;
    dialog->setFrameSourceFactory(first.factory());
    dialog->sourceCombo()->setEditText("one.avi");
    dialog->cascadeCombo()->setEditText(kHaarFace);
    click("1024");
    // The factory is swapped between starts, so each run reads its own fake source.
    dialog->setFrameSourceFactory(second.factory());
    dialog->sourceCombo()->setEditText("two.avi");
    click("1024");
    // Both starts run at once, and one chart gets points from both.
    EXPECT_EQ(dialog->workersRunning(), 2);
    VORANDEL_WAIT_UNTIL(first.reads->load() > 3 && second.reads->load() > 3);
    VORANDEL_WAIT_UNTIL(dialog->chart()->state().lastX > 40);
    click("1025");
    VORANDEL_WAIT_UNTIL(dialog->workersRunning() == 0);
    // The chart stays and goes on from there at the next run.
    const confidence::ChartState kept = dialog->chart()->state();
    EXPECT_GT(kept.lastX, 40);
}

TEST_F(ConfidenceWindow, APipeAsTheSourceDoesNotOpenAndTheWindowClosesAtOnce)
{
    QTemporaryDir folder;
    // A named pipe stands at the source path in place of a regular file.
    platform::testing::NamedPipe pipe(folder.filePath("clip.avi"));
    ASSERT_TRUE(pipe.made());
    dialog->sourceCombo()->setEditText(pipe.path());
    dialog->cascadeCombo()->setEditText(kHaarFace);
    click("1024");
    // The helper waits for the refusal toast, rejects the dialog, and checks that no worker
    // remains and the window is hidden.
    detection::testing::expectRefusedAndClosedAtOnce(
        pipe, [&] { return hook.toastTexts().contains("No can do! Source does not open."); },
        [&] { dialog->reject(); }, [&] { return dialog->workersRunning() == 0 && !dialog->isVisible(); });
}

TEST_F(ConfidenceWindow, ClosingDuringASlowRunReturnsWithNoWorker)
{
    EndlessFaces faces;
    dialog->setFrameSourceFactory(faces.factory());
    // speedDelay(1) gives this 476 ms pause between frames.
    dialog->speedSlider()->setValue(1); // 476 ms between frames
    dialog->sourceCombo()->setEditText("faces.avi");
    dialog->cascadeCombo()->setEditText(kHaarFace);
    click("1024");
    VORANDEL_WAIT_UNTIL(faces.reads->load() > 0);
    dialog->reject();
    // No wait follows reject, so reject itself must end the worker even while it is in its long
    // pause.
    EXPECT_EQ(dialog->workersRunning(), 0);
    EXPECT_FALSE(dialog->isVisible());
    dialog.reset();
}

// A run in the open of a stream that accepts and never sends (up to its time-out): the window
// leaves the screen at once, and nothing the run sends shows after.
TEST_F(ConfidenceWindow, ClosingWhileTheSourceOpensLeavesTheScreenAtOnce)
{
    detection::testing::HeldOpenings held;
    dialog->setFrameSourceFactory(held.factory());
    dialog->sourceCombo()->setEditText("rtsp://127.0.0.1/silent");
    dialog->cascadeCombo()->setEditText(kHaarFace);
    click("1024");
    // The run is now blocked inside the source's open, the case being tested.
    ASSERT_TRUE(held.waitUntilHeld());
    hook.toasts.clear();
    EXPECT_TRUE(widgets::testing::leavesTheScreenWhileHeld(*dialog, held, [&] { dialog->reject(); }));
    EXPECT_EQ(dialog->workersRunning(), 0);
    // The open was not held past the helper's limit, so the close did not depend on the time-out
    // expiring.
    EXPECT_FALSE(held.heldTooLong());
    // Queued events are delivered before the check, so a toast the run had posted would show up
    // here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join(", ").toStdString();
}

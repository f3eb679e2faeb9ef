// Pelvane's main window, offscreen; toasts and file dialogs answered through the test hook,
// frames from fake sources.
#include "comparer/ui/CPelvaneDlg.h"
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
#include "widgets/CLegend.h"
#include "widgets/CMultiMeterChart.h"
#include "widgets/CProgressBar.h"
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

#include <gtest/gtest.h>

#include <atomic>

using pelvane::Cascade;
using detection::testing::EndlessFaces;
using detection::testing::UnopenedSources;
using Slider = CPelvaneDlg::Slider;

using platform::testing::control;
using platform::testing::dluPoint;
using platform::testing::edges;
using platform::testing::items;
using platform::testing::waitUntil;

namespace {

// A start that should pass its checks uses the Haar cascade as A and the LBP cascade as B, the
// same defaults fillTexts uses.
const QString kHaarFace = detection::testing::haarFaceCascade();
const QString kLbpFace = detection::testing::lbpFaceCascade();
// Profile sections of the A, B and source histories, in that order; they match the names the
// window gives its RecentCombos, and the OK test pairs them by index with the expected entries.
const char* const kSections[] = {"CPelvaneADlg_Cascade", "CPelvaneBDlg_Cascade", "CPelvaneDlg_Source"};

// dialog, hook and click() by control id come from MainWindowTest, which is handed the three
// sections.
class PelvaneWindow : public widgets::testing::MainWindowTest<CPelvaneDlg> {
protected:
    PelvaneWindow() : MainWindowTest(kSections) {}
    // Only the edit texts change, and the lists stay as they were; with the defaults, a start has
    // a source and two cascades that load.
    void fillTexts(const QString& source = QStringLiteral("faces.avi"), const QString& a = kHaarFace,
                   const QString& b = kLbpFace)
    {
        dialog->sourceCombo()->setEditText(source);
        dialog->combo(Cascade::A)->setEditText(a);
        dialog->combo(Cascade::B)->setEditText(b);
    }
};

} // namespace

TEST_F(PelvaneWindow, ControlTable)
{
    EXPECT_EQ(dialog->windowTitle(), "Brix Pelvane");
    // The expected geometry uses the same dialog-unit conversion the window uses.
    EXPECT_EQ(dialog->size(), platform::dluSize(447, 296));
    // Buttons: their captions checked where given.
    widgets::testing::expectControls(*dialog, {
        {"1007", nullptr, platform::dluRect(0, 168, 96, 12)},
        {"1008", nullptr, platform::dluRect(102, 168, 96, 12)},
        {"1009", nullptr, platform::dluRect(222, 168, 96, 12)},
        {"1010", nullptr, platform::dluRect(324, 168, 96, 12)},
        {"1003", "...", platform::dluRect(192, 216, 18, 14)},
        {"1004", "...", platform::dluRect(192, 246, 18, 14)},
        {"1006", "...", platform::dluRect(192, 276, 18, 14)},
        {"1011", "White", platform::dluRect(215, 279, 35, 10)},
        {"1012", "Black", platform::dluRect(252, 279, 32, 10)},
        {"1", "OK", platform::dluRect(390, 276, 50, 14)},
        {"1025", "", edges(430, 452, 446, 468)},
        {"1026", "", edges(450, 452, 466, 468)},
        {"1025-2", nullptr, edges(10, 294, 140, 302)},
        {"1025-3", nullptr, edges(162, 294, 292, 302)},
        {"1025-4", nullptr, edges(342, 294, 472, 302)},
        {"1025-5", nullptr, edges(496, 294, 626, 302)},
        {"1030", nullptr, edges(396, 300, 604, 430)},
        {"1026-2", nullptr, edges(370, 370, 392, 430)},
    });
    // Start and Stop first, then the bars and the legend under the same ids.
    EXPECT_EQ(control<rtChartFramework::CProgressBar>(*dialog, "1025-2"), dialog->bar(Slider::ScaleA));
    // The bars run from 1025-2 to 1025-5 in slider order, so the last is NeighboursB's.
    EXPECT_EQ(control<rtChartFramework::CProgressBar>(*dialog, "1025-5"), dialog->bar(Slider::NeighboursB));
    EXPECT_NE(control<rtChartFramework::CLegend>(*dialog, "1026-2"), nullptr);
    // The legend order A, B matches meter channels 0 and 1.
    EXPECT_EQ(control<rtChartFramework::CLegend>(*dialog, "1026-2")->names(), (QStringList{"A", "B"}));
    EXPECT_EQ(control<rtChartFramework::CMultiMeterChart>(*dialog, "1030"), dialog->meter());
    // Start shows an icon and takes Tab focus, while Stop takes none.
    EXPECT_FALSE(control<QPushButton>(*dialog, "1025")->icon().isNull());
    EXPECT_EQ(control<QPushButton>(*dialog, "1026")->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_NE(control<QPushButton>(*dialog, "1025")->focusPolicy() & Qt::TabFocus, 0);

    // The combos are compared only by top-left and width; 509 is the typing limit the window
    // passes to each RecentCombo.
    for (const auto& [id, rect] : {std::pair{"1001", platform::dluRect(12, 216, 174, 30)},
                                   std::pair{"1002", platform::dluRect(12, 246, 174, 30)},
                                   std::pair{"1005", platform::dluRect(12, 276, 174, 30)}}) {
        auto* combo = control<QComboBox>(*dialog, id);
        ASSERT_NE(combo, nullptr) << id;
        EXPECT_EQ(combo->pos(), rect.topLeft()) << id;
        EXPECT_EQ(combo->width(), rect.width()) << id;
        EXPECT_TRUE(combo->isEditable()) << id;
        EXPECT_EQ(RecentCombo::typingLimit(combo), 509) << id;
    }
    ASSERT_NO_FATAL_FAILURE(platform::testing::expectLabels(*dialog, {
        {"Cascade A", dluPoint(12, 204)},     {"Cascade B", dluPoint(12, 234)},      {"Source", dluPoint(12, 264)},
        {"Scale Factor A", dluPoint(6, 156)}, {"Neighbors A", dluPoint(108, 156)},   {"Scale Factor B", dluPoint(228, 156)},
        {"Neighbors B", dluPoint(330, 156)},  {"ROI Color", dluPoint(215, 268)},     {"Hits/Frame", dluPoint(312, 264)},
    }));
    // The views are placed in pixels, not dialog units, with a 10-pixel gap between them.
    EXPECT_EQ(dialog->view(Cascade::A)->geometry(), QRect(10, 10, 320, 240));
    EXPECT_EQ(dialog->view(Cascade::B)->geometry(), QRect(340, 10, 320, 240));
    EXPECT_TRUE(control<QRadioButton>(*dialog, "1011")->isChecked());
    const struct {
        Slider slider;
        int maximum;
    } ranges[] = {{Slider::ScaleA, 10}, {Slider::NeighboursA, 20}, {Slider::ScaleB, 10}, {Slider::NeighboursB, 20}};
    // No slider has a value text at start, because position 0 is set before the valueChanged
    // connection, and every bar is empty.
    for (const auto& r : ranges) {
        EXPECT_EQ(dialog->slider(r.slider)->minimum(), 0);
        EXPECT_EQ(dialog->slider(r.slider)->maximum(), r.maximum);
        EXPECT_EQ(dialog->slider(r.slider)->value(), 0);
        EXPECT_EQ(dialog->bar(r.slider)->drawn(), 0);
        EXPECT_FALSE(dialog->valueText(r.slider).has_value());
    }
}

TEST_F(PelvaneWindow, HoverHelpOnStartAndStop)
{
    // The first ButtonHoverProc child must be the one hoverHelp() returns; both buttons use width
    // 80.
    ASSERT_EQ(dialog->hoverHelp(), dialog->findChild<ButtonHoverProc*>());
    widgets::testing::expectHoverHelp(
        *dialog, {{"1025", "Start the compare", 80}, {"1026", "Stop the compare", 80}}, QPoint(5, 400));
}

TEST_F(PelvaneWindow, SlidersDriveBarsTextsAndValues)
{
    // This is a reference, so each check reads the state as the moves above leave it.
    const pelvane::CompareState& state = dialog->compareState();
    dialog->slider(Slider::ScaleA)->setValue(10);
    // Position 10 reads 1.20 and targets the longest bar, 122.
    EXPECT_EQ(dialog->valueText(Slider::ScaleA), QString("1.20"));
    EXPECT_DOUBLE_EQ(state.a.scaleFactor, 1.2);
    EXPECT_EQ(dialog->bar(Slider::ScaleA)->target(), 122);
    dialog->slider(Slider::ScaleA)->setValue(0);
    EXPECT_EQ(dialog->valueText(Slider::ScaleA), QString("1.00"));
    // At position 0 the text says 1.00 while the value is 1.01.
    EXPECT_DOUBLE_EQ(state.a.scaleFactor, 1.01);
    // The animation is finished first so the extent checked is final.
    dialog->bar(Slider::ScaleA)->finishAnimation();
    EXPECT_EQ(dialog->bar(Slider::ScaleA)->shownExtent(), 2); // cleared, then grown to 2

    // Going to 7 first makes the move to 0 a shrink; position 0 reads " 0 " yet sets minNeighbours
    // to 1.
    dialog->slider(Slider::NeighboursB)->setValue(7);
    dialog->slider(Slider::NeighboursB)->setValue(0);
    EXPECT_EQ(dialog->valueText(Slider::NeighboursB), QString(" 0 "));
    EXPECT_EQ(state.b.minNeighbours, 1);
    dialog->slider(Slider::NeighboursB)->setValue(20);
    // Two digits keep the three-character width, with the space moved to the end.
    EXPECT_EQ(dialog->valueText(Slider::NeighboursB), QString("20 "));
    EXPECT_EQ(state.b.minNeighbours, 20);
    EXPECT_EQ(dialog->bar(Slider::NeighboursB)->target(), 122);
    // The other cascade's values are its own.
    EXPECT_DOUBLE_EQ(state.b.scaleFactor, 1.01);
    // Neither slider was moved, so both values are still the readings of position 0.
    EXPECT_EQ(state.a.minNeighbours, 1);

    // The text is painted black on white at its place, and survives a repaint.
    dialog->repaint();
    // repaint() paints at once, so the grab includes the value texts drawn in paintEvent.
    const QImage image = dialog->grab().toImage();
    const QPoint at = CPelvaneDlg::valueTextPosition(Slider::NeighboursB);
    EXPECT_GT(platform::testing::darkPixels(image, QRect(at, QSize(30, 20)), 80), 0);
    // The white box begins exactly at the text position, so its corner pixel is white while the
    // glyphs in the 30x20 area give dark pixels.
    EXPECT_EQ(image.pixel(at.x(), at.y()), qRgb(255, 255, 255));
}

TEST_F(PelvaneWindow, StartSetsTheSlidersAndRunsTheCompare)
{
    // EndlessFaces provides the fake sources that feed frames here; the run lasts until Stop.
    EndlessFaces faces;
    dialog->setFrameSourceFactory(faces.factory());
    // The sliders are moved away from the start positions so that Start's reset can be seen.
    dialog->slider(Slider::ScaleA)->setValue(10);
    dialog->slider(Slider::NeighboursB)->setValue(20);
    fillTexts();
    click("1025");
    EXPECT_EQ(hook.toastTexts(), QStringList{"Compare is live!"});
    // 2000 ms is the window's 2.0 toast seconds.
    EXPECT_EQ(hook.toasts[0].durationMs, 2000);
    EXPECT_EQ(dialog->workersRunning(), 1);
    // Start puts scale sliders at 5 and neighbour sliders at 3, whatever they held.
    for (Slider s : {Slider::ScaleA, Slider::ScaleB})
        EXPECT_EQ(dialog->slider(s)->value(), 5);
    for (Slider s : {Slider::NeighboursA, Slider::NeighboursB})
        EXPECT_EQ(dialog->slider(s)->value(), 3);
    const pelvane::CompareState& state = dialog->compareState();
    EXPECT_DOUBLE_EQ(state.a.scaleFactor, 1.1);
    EXPECT_DOUBLE_EQ(state.b.scaleFactor, 1.1);
    EXPECT_EQ(state.a.minNeighbours, 3);
    EXPECT_EQ(state.b.minNeighbours, 3);
    EXPECT_EQ(dialog->valueText(Slider::ScaleA), QString("1.10"));
    EXPECT_EQ(dialog->valueText(Slider::NeighboursA), QString(" 3 "));
    // The typed source entered its list.
    EXPECT_EQ(items(dialog->sourceCombo()), QStringList{"faces.avi"});

    // Scale A was at 10: its bar was cleared and drawn again to 62, green to x 67 and white after.
    auto* bar = control<rtChartFramework::CProgressBar>(*dialog, "1025-2");
    // The bar animates toward its new length, so its pixels are read only once it stops; x 67 to
    // 69 lie at the edge and are not checked.
    VORANDEL_WAIT_UNTIL(!bar->animating());
    const QImage pixels = bar->grab().toImage();
    EXPECT_EQ(pixels.pixel(64, 4), 0xFF00C400);
    for (int x = 70; x < pixels.width(); ++x)
        ASSERT_EQ(pixels.pixel(x, 4), 0xFFFFFFFF) << x;

    // Frames reach both views and the meter.
    VORANDEL_WAIT_UNTIL(!dialog->view(Cascade::B)->currentImage().isNull());
    EXPECT_EQ(dialog->view(Cascade::A)->currentImage().size(), QSize(320, 240));
    click("1026");
    EXPECT_EQ(hook.toastTexts().last(), "Compare has stopped!");
    // Stop does not wait, so the worker count drops to 0 later.
    VORANDEL_WAIT_UNTIL(dialog->workersRunning() == 0);
}

TEST_F(PelvaneWindow, RefusalsChangeNothing)
{
    QTemporaryDir folder;
    QFile garbage(folder.filePath("garbage.xml"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // A cascade file that begins correctly but is cut off, used for B's "does not load" refusal.
    garbage.write("<?xml version=\"1.0\"?><opencv_storage><cascade>broken");
    garbage.close();
    const QString missing = folder.filePath("missing.xml");
    const struct {
        const char* name;
        QString source, a, b;
        const char* toast;
    } cases[] = {
        {"empty source", "", kHaarFace, kLbpFace, "No can do! No source specified."},
        {"empty A", "faces.avi", "", kLbpFace, "No can do! No cascade A specified."},
        {"empty B", "faces.avi", kHaarFace, "", "No can do! No cascade B specified."},
        {"missing A", "faces.avi", missing, kLbpFace, "No can do! Cascade A does not load."},
        {"garbage B", "faces.avi", kHaarFace, garbage.fileName(), "No can do! Cascade B does not load."},
    };
    // Position 8 reads 1.16; a refused Start must leave it there instead of moving it to 5 (1.10).
    dialog->slider(Slider::ScaleB)->setValue(8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case then sees only its own toast.
        hook.toasts.clear();
        fillTexts(c.source, c.a, c.b);
        click("1025");
        EXPECT_EQ(hook.toastTexts(), QStringList{c.toast});
        EXPECT_EQ(dialog->workersRunning(), 0);
        EXPECT_EQ(dialog->slider(Slider::ScaleB)->value(), 8);
        EXPECT_EQ(dialog->slider(Slider::NeighboursA)->value(), 0);
        EXPECT_DOUBLE_EQ(dialog->compareState().b.scaleFactor, 1.16);
        // A refusal returns before the source is remembered, and Start never adds cascades, so all
        // three lists stay empty.
        for (QComboBox* box : {dialog->sourceCombo(), dialog->combo(Cascade::A), dialog->combo(Cascade::B)})
            EXPECT_EQ(box->count(), 0);
    }
}

TEST_F(PelvaneWindow, BrowsingAndTheHistories)
{
    // "..." adds the chosen path; a cancelled dialog changes nothing.
    hook.fileAnswers = {kHaarFace, QString(), kLbpFace, QStringLiteral("/clips/Faces.avi")};
    click("1003");
    EXPECT_EQ(dialog->combo(Cascade::A)->currentText(), kHaarFace);
    EXPECT_EQ(items(dialog->combo(Cascade::A)), QStringList{kHaarFace});
    click("1004");
    EXPECT_EQ(items(dialog->combo(Cascade::B)), QStringList{});
    click("1004");
    EXPECT_EQ(items(dialog->combo(Cascade::B)), QStringList{kLbpFace});
    click("1006");
    EXPECT_EQ(items(dialog->sourceCombo()), QStringList{"/clips/Faces.avi"});

    // A case-insensitive prefix of an item is not added again, on Start either.
    EndlessFaces faces;
    dialog->setFrameSourceFactory(faces.factory());
    // "/CLIPS/faces" matches the start of "/clips/Faces.avi" when case is ignored, so the run
    // starts but the list keeps one item.
    fillTexts(QStringLiteral("/CLIPS/faces"), kHaarFace, kLbpFace);
    click("1025");
    EXPECT_EQ(items(dialog->sourceCombo()), QStringList{"/clips/Faces.avi"});
    // A new typed source is.
    dialog->sourceCombo()->setEditText(QStringLiteral("0"));
    click("1025");
    EXPECT_EQ(items(dialog->sourceCombo()), (QStringList{"/clips/Faces.avi", "0"}));
    // Neither start was stopped, so two workers run.
    EXPECT_EQ(dialog->workersRunning(), 2);
    click("1026");
}

TEST_F(PelvaneWindow, OkStoresTheThreeListsAndEscNone)
{
    hook.fileAnswers = {kHaarFace, kLbpFace, QStringLiteral("clip.avi")};
    click("1003");
    click("1004");
    click("1006");
    // reject() saves nothing; a missing entry counts as empty.
    dialog->reject();
    platform::ProfileStore profile;
    for (const char* section : kSections)
        EXPECT_TRUE(profile.readBinary(section, "Data").value_or(QByteArray()).isEmpty()) << section;

    // Replacing the dialog destroys the first one, whose destructor closes its controller.
    dialog = std::make_unique<CPelvaneDlg>();
    hook.fileAnswers = {kHaarFace, kLbpFace, QStringLiteral("clip.avi")};
    click("1003");
    click("1004");
    click("1006");
    click("1");
    const QString expected[] = {kHaarFace, kLbpFace, QStringLiteral("clip.avi")};
    for (int i = 0; i < 3; ++i) {
        // Each list is stored as a 16384-byte blob under Data and reads back as the single chosen
        // path.
        EXPECT_EQ(profile.readBinary(kSections[i], "Data").value_or(QByteArray()).size(), 16384) << kSections[i];
        EXPECT_EQ(CPersist(kSections[i], PersistShapes::Standard).entries(), QStringList{expected[i]});
    }
    // And they are back at the next start.
    dialog = std::make_unique<CPelvaneDlg>();
    EXPECT_EQ(items(dialog->combo(Cascade::A)), QStringList{kHaarFace});
    EXPECT_EQ(items(dialog->sourceCombo()), QStringList{"clip.avi"});
    // The lists return, but the window clears the edit text after filling.
    EXPECT_EQ(dialog->sourceCombo()->currentText(), "");
}

TEST_F(PelvaneWindow, TwoStartsRunTwoWorkersAndOneStopEndsBoth)
{
    EndlessFaces faces;
    dialog->setFrameSourceFactory(faces.factory());
    fillTexts();
    click("1025");
    // A second Start while one is running adds a worker rather than replacing it.
    click("1025");
    EXPECT_EQ(dialog->workersRunning(), 2);
    VORANDEL_WAIT_UNTIL(faces.reads->load() > 4);
    click("1026");
    VORANDEL_WAIT_UNTIL(dialog->workersRunning() == 0);
    // Stop when idle still says so.
    hook.toasts.clear();
    // Stop shows its toast even when no worker runs.
    click("1026");
    EXPECT_EQ(hook.toastTexts(), QStringList{"Compare has stopped!"});
}

TEST_F(PelvaneWindow, AStartRightAfterAStopRunsOnlyTheNewWorker)
{
    EndlessFaces first, second;
    dialog->setFrameSourceFactory(first.factory());
    fillTexts();
    click("1025");
    VORANDEL_WAIT_UNTIL(first.reads->load() > 0);
    click("1026");
    // A new factory gives the new worker its own read counter, so the two runs can be told apart.
    dialog->setFrameSourceFactory(second.factory());
    click("1025");
    // The new worker counts too, so exactly one running worker shows the stopped one has ended.
    VORANDEL_WAIT_UNTIL(dialog->workersRunning() == 1 && second.reads->load() > 0);
    // The stopped worker has ended and reads no more; the new one goes on.
    const long long firstReads = first.reads->load();
    const long long secondReads = second.reads->load();
    VORANDEL_WAIT_UNTIL(second.reads->load() > secondReads + 2);
    // The first counter stays fixed while the second grows by more than two.
    EXPECT_EQ(first.reads->load(), firstReads);
    EXPECT_EQ(dialog->workersRunning(), 1);
    click("1026");
}

TEST_F(PelvaneWindow, ASourceThatNeverOpensIsToldOnce)
{
    const UnopenedSources nothing;
    dialog->setFrameSourceFactory(nothing.factory());
    fillTexts(QStringLiteral("rtsp://nowhere"));
    click("1025");
    const QString text = QStringLiteral("No can do! Source does not open.");
    // This refusal comes later from the running worker, unlike the checks Start makes, which toast
    // at once.
    ASSERT_TRUE(waitUntil([&] { return hook.toastTexts().contains(text); }, "the source's toast"));
    // The run keeps asking the source, backing off between reads, and says nothing more.
    const long long readsAtTheToast = nothing.reads->load();
    ASSERT_TRUE(waitUntil([&] { return nothing.reads->load() >= readsAtTheToast + 5; }, "five more reads"));
    EXPECT_EQ(hook.toastTexts().count(text), 1);
    // The worker does not end on its own; only Stop ends it.
    EXPECT_EQ(dialog->workersRunning(), 1);
    click("1026");
    VORANDEL_WAIT_UNTIL(dialog->workersRunning() == 0);
}

TEST_F(PelvaneWindow, APipeAsTheSourceDoesNotOpenAndTheWindowClosesAtOnce)
{
    QTemporaryDir folder;
    // Unlike the other run tests, no fake factory is set here.
    platform::testing::NamedPipe pipe(folder.filePath("clip.avi"));
    ASSERT_TRUE(pipe.made());
    fillTexts(pipe.path());
    click("1025");
    // The helper is given the refusal to wait for, the close to perform and the condition that
    // must hold right after it.
    detection::testing::expectRefusedAndClosedAtOnce(
        pipe, [&] { return hook.toastTexts().contains("No can do! Source does not open."); },
        [&] { dialog->reject(); }, [&] { return dialog->workersRunning() == 0 && !dialog->isVisible(); });
}

TEST_F(PelvaneWindow, ClosingDuringARunLeavesNoWorker)
{
    EndlessFaces faces;
    dialog->setFrameSourceFactory(faces.factory());
    fillTexts();
    click("1025");
    // Two workers are running when the close comes.
    click("1025");
    VORANDEL_WAIT_UNTIL(faces.reads->load() > 2);
    dialog->reject();
    // reject() ends the workers before it returns, so no wait is needed here.
    EXPECT_EQ(dialog->workersRunning(), 0);
    EXPECT_FALSE(dialog->isVisible());
    // Nothing starts once closing has begun.
    click("1025");
    EXPECT_EQ(dialog->workersRunning(), 0);
    // Destroying the dialog after the close finds no workers left to end.
    dialog.reset();
}

// Two compares in the open of a stream that accepts and never sends (each holds up to its
// time-out): the window leaves the screen at once, and nothing the runs send shows after.
TEST_F(PelvaneWindow, ClosingWhileTheSourcesOpenLeavesTheScreenAtOnce)
{
    detection::testing::HeldOpenings held;
    dialog->setFrameSourceFactory(held.factory());
    fillTexts(QStringLiteral("rtsp://127.0.0.1/silent"));
    click("1025");
    click("1025");
    // Both runs must be blocked in their opening before the close.
    ASSERT_TRUE(held.waitUntilHeld(2));
    // The Start toasts are cleared, so only notices sent after the close would count.
    hook.toasts.clear();
    EXPECT_TRUE(widgets::testing::leavesTheScreenWhileHeld(*dialog, held, [&] { dialog->accept(); }));
    EXPECT_EQ(dialog->workersRunning(), 0);
    EXPECT_FALSE(held.heldTooLong());
    // Queued events are processed so that any notice a run sent late would reach the hook.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hook.toasts.empty()) << hook.toastTexts().join(", ").toStdString();
}

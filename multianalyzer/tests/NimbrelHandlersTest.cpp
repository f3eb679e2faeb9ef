// The handlers of Nimbrel's window, offscreen: spins and typed values, colours, the mode
// toggles, statistics windows, the space bar, the source and cascade lookups.
#include "multianalyzer/tests/NimbrelTestSupport.h"

#include "foundation/CPersist.h"
#include "multianalyzer/ui/CDisplayOnDesktop.h"
#include "multianalyzer/ui/CHorizontalScrollChart.h"
#include "multianalyzer/ui/CPerformance.h"
#include "multianalyzer/ui/CSegmentationControl.h"
#include "multianalyzer/ui/CShowStats.h"
#include "multianalyzer/ui/UpDownArrows.h"
#include "widgets/tests/WidgetTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using namespace nimbrel::testing;

namespace {

// Selects which of slot 4's two field-and-arrows pairs a row drives: the scale factor or the
// minimum neighbours count.
enum class Field { Scale, Neighbours };
// Upper and Lower click the spin's up or down arrow, and FocusAway moves focus to the source combo
// so the field gives up what was typed.
enum class Action { Upper, Lower, FocusAway };

// One table row. The row's start text is typed in, its actions are applied in order, and then the
// field text and the live value are checked. A negative inUse, as in the two floor rows, means the
// live value must not have moved from what it was after typing.
struct SpinRow {
    const char* name;
    Field field;
    const char* start; // the text in the field before the actions
    std::vector<Action> actions;
    const char* shown;
    double inUse; // the live settings' value afterwards
};

// Joins the window fixture with gtest's parameters, so gtest makes a new fixture object for each
// SpinRow.
class SlotSpins : public NimbrelWindow, public ::testing::WithParamInterface<SpinRow> {};

} // namespace

TEST_P(SlotSpins, FieldAndValueInUse)
{
    const SpinRow& row = GetParam();
    // Slot 4 is used so that slot 0's untouched values can be checked at the end for leaks between
    // slots.
    const int slot = 4;
    QLineEdit* edit = row.field == Field::Scale ? dialog->scaleEdit(slot) : dialog->neighboursEdit(slot);
    UpDownArrows* spin = row.field == Field::Scale ? dialog->scaleSpin(slot) : dialog->neighboursSpin(slot);
    // Both fields are read through load(), and the neighbour count is widened to double, so one
    // comparison serves both kinds of row.
    const auto inUse = [&] {
        const nimbrel::SlotSettings& s = dialog->liveSettings().slot(slot);
        return row.field == Field::Scale ? s.scaleFactor.load() : double(s.minNeighbours.load());
    };

    // The operator types the start text into the field.
    edit->setFocus();
    // Selecting everything first makes the typed start text replace the field's current text
    // instead of being inserted into it.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(row.start));
    // Taken after typing but before any arrow or focus change, so the floor rows compare against
    // whatever typing alone left in use.
    const double before = inUse();
    for (Action action : row.actions) {
        switch (action) {
        case Action::Upper:
            QTest::mouseClick(spin->upArrow(), Qt::LeftButton);
            break;
        case Action::Lower:
            QTest::mouseClick(spin->downArrow(), Qt::LeftButton);
            break;
        case Action::FocusAway:
            dialog->sourceCombo()->setFocus();
            break;
        }
    }
    // Worked rows: "0.5" then Upper shows "1.01", as does "abc" then Upper. "1.5" then FocusAway
    // shows "1.50", and a further Upper gives "1.51". "-5" becomes "0", and "99999999999" becomes
    // "2147483647" on leaving the field.
    EXPECT_EQ(edit->text(), row.shown);
    // Only the two floor rows take this branch: Lower at "1.01" or at "0" leaves both the text and
    // the value as they were.
    if (row.inUse < 0)
        EXPECT_DOUBLE_EQ(inUse(), before) << "the value in use did not change";
    else
        EXPECT_DOUBLE_EQ(inUse(), row.inUse);
    // The other slots keep theirs.
    EXPECT_DOUBLE_EQ(dialog->liveSettings().slot(0).scaleFactor, 1.05);
    // Slot 0 must still hold 1.05 and 3; a handler writing to the wrong slot would fail here.
    EXPECT_EQ(dialog->liveSettings().slot(0).minNeighbours, 3);
}

// The name generator turns each row's name into the test's name, so names must be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SlotSpins,
    ::testing::Values(
        SpinRow{"scale_lower_at_floor", Field::Scale, "1.01", {Action::Lower}, "1.01", -1},
        SpinRow{"scale_lower_four_times", Field::Scale, "1.05",
                {Action::Lower, Action::Lower, Action::Lower, Action::Lower}, "1.01", 1.01},
        SpinRow{"scale_upper", Field::Scale, "1.05", {Action::Upper}, "1.06", 1.06},
        SpinRow{"scale_typed_half_upper", Field::Scale, "0.5", {Action::Upper}, "1.01", 1.01},
        SpinRow{"scale_typed_text_upper", Field::Scale, "abc", {Action::Upper}, "1.01", 1.01},
        SpinRow{"scale_typed_then_focus_away", Field::Scale, "1.5", {Action::FocusAway}, "1.50", 1.5},
        SpinRow{"scale_typed_focus_away_upper", Field::Scale, "1.5", {Action::FocusAway, Action::Upper}, "1.51", 1.51},
        SpinRow{"scale_typed_nan_focus_away", Field::Scale, "nan", {Action::FocusAway}, "1.01", 1.01},
        SpinRow{"neighbours_lower_at_floor", Field::Neighbours, "0", {Action::Lower}, "0", -1},
        SpinRow{"neighbours_upper", Field::Neighbours, "3", {Action::Upper}, "4", 4},
        SpinRow{"neighbours_typed_negative_focus_away", Field::Neighbours, "-5", {Action::FocusAway}, "0", 0},
        SpinRow{"neighbours_typed_huge_focus_away", Field::Neighbours, "99999999999", {Action::FocusAway},
                "2147483647", 2147483647}),
    [](const ::testing::TestParamInfo<SpinRow>& info) { return std::string(info.param.name); });

TEST_F(NimbrelWindow, ColourButtonsSetTheSlotsColourAndItsChart)
{
    // Each group's button k gives slot k that group's colour.
    const struct {
        // Buttons firstId to firstId+5 belong to slots 0 to 5 in order, and all of them give the
        // group's colourIndex.
        int firstId;
        int colourIndex;
    } groups[] = {{1086, 0}, {1074, 1}, {1068, 2}, {1062, 3}, {1056, 4}, {1050, 5}};
    // Thirty-six presses in all. Each later group overwrites the earlier ones, so after the loop
    // every slot holds colourIndex 5 from group 1050.
    for (const auto& g : groups)
        for (int k = 0; k < 6; ++k) {
            click(g.firstId + k);
            EXPECT_EQ(dialog->liveSettings().slot(k).colourIndex, g.colourIndex) << g.firstId + k;
        }

    // A value added after the press is drawn in the new colour.
    CHorizontalScrollChart* chart = dialog->stripChart(2);
    // The chart is reset to slot 2's display colour so the change made by the next press is the
    // only one in play. Button 1058 is in group 1056, so it sets colourIndex 4.
    chart->Reset(nimbrel::slotColour(2).display);
    click(1056 + 2); // red
    chart->AddValue(1.25);
    const QImage image = chart->image();
    // A point given in window coordinates is shifted by the chart's image origin to find the same
    // pixel inside chart->image().
    const QPoint dot = QPoint(671, 204 + 15) - chart->imageRect().topLeft();
    EXPECT_EQ(image.pixel(dot), qRgb(158, 27, 8));
}

TEST_F(NimbrelWindow, SlotToggleSwitchesTheSlotAndItsBitmap)
{
    // Button 1028 toggles slot 2 alone. Its bitmap goes to 133 when on and back to 132 when off,
    // and no toast is shown either way.
    click(1028);
    EXPECT_TRUE(dialog->liveSettings().slot(2).enabled);
    EXPECT_EQ(dialog->bitmapOf(1028), 133);
    EXPECT_FALSE(dialog->liveSettings().slot(1).enabled);
    click(1028);
    EXPECT_FALSE(dialog->liveSettings().slot(2).enabled);
    EXPECT_EQ(dialog->bitmapOf(1028), 132);
    EXPECT_TRUE(hook.toasts.empty());
}

TEST_F(NimbrelWindow, RecorderAndFrameByFrameToasts)
{
    // Recorder on, then off, then frame by frame on, then off. The four toasts come in that order,
    // and the cancel text has two spaces, matched exactly.
    click(1112);
    click(1112);
    click(1114);
    click(1114);
    ASSERT_EQ(hook.toasts.size(), 4u);
    const struct {
        const char* text;
        int ms;
    } expected[] = {{"Nimbrel Recorder is Active", 2000},
                    {"Nimbrel Recorder has Stopped", 2000},
                    {"Go Frame by Frame", 2000},
                    {"Go Frame by Frame  Cancelled", 2000}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hook.toasts[i].text, expected[i].text);
        EXPECT_EQ(hook.toasts[i].durationMs, expected[i].ms);
    }
    EXPECT_FALSE(dialog->liveSettings().recorder);
    EXPECT_FALSE(dialog->liveSettings().frameByFrame);
    EXPECT_EQ(dialog->bitmapOf(1112), 132);
    EXPECT_EQ(dialog->bitmapOf(1114), 132);
    // A third press turns the recorder on again, as from off, and brings bitmap 133 back.
    click(1112);
    EXPECT_TRUE(dialog->liveSettings().recorder);
    EXPECT_EQ(dialog->bitmapOf(1112), 133);
}

TEST_F(NimbrelWindow, DataToDesktopMakesAndDeletesTheOverlay)
{
    QuietOffscreenWarnings quiet;
    dialog->move(150, 90);
    // The window is moved to a known place, so the overlay's expected position is the window
    // frame's top-left plus (7, 30).
    const QPoint first = dialog->frameGeometry().topLeft() + QPoint(7, 30);
    click(1121);
    // A QPointer becomes null when the overlay is deleted, which lets the check at 304 see the
    // deletion without touching a dangling pointer.
    QPointer<nimbrel::CDisplayOnDesktop> overlay = dialog->overlay();
    ASSERT_FALSE(overlay.isNull());
    EXPECT_TRUE(dialog->liveSettings().dataToDesktop);
    EXPECT_EQ(dialog->bitmapOf(1121), 133);
    EXPECT_EQ(overlay->pos(), first);
    EXPECT_TRUE(overlay->isVisible());

    // Moving the first overlay shows that the next one is placed fresh at `first` and does not
    // take over this one's position.
    overlay->move(first + QPoint(100, 0)); // dragged away
    click(1121);
    EXPECT_TRUE(overlay.isNull());
    EXPECT_EQ(dialog->overlay(), nullptr);
    EXPECT_FALSE(dialog->liveSettings().dataToDesktop);
    EXPECT_EQ(dialog->bitmapOf(1121), 132);

    click(1121);
    ASSERT_NE(dialog->overlay(), nullptr);
    EXPECT_EQ(dialog->overlay()->pos(), first); // a new one, at the first place again

    // There are three toasts: on, off, on. Only the first two texts are checked, but all three
    // must last 2000 ms.
    ASSERT_EQ(hook.toasts.size(), 3u);
    EXPECT_EQ(hook.toasts[0].text, "Data To Desktop");
    EXPECT_EQ(hook.toasts[1].text, "Data To Desktop  Cancelled");
    for (const auto& t : hook.toasts)
        EXPECT_EQ(t.durationMs, 2000);

    // Closing the window takes the overlay with it.
    QPointer<nimbrel::CDisplayOnDesktop> last = dialog->overlay();
    // The push button named "2" is the window's close control, and clicking it begins closing.
    control<QPushButton>(*dialog, "2")->click();
    EXPECT_TRUE(last.isNull());
}

TEST_F(NimbrelWindow, SegmentationMakesAControlShowingTheValuesInUse)
{
    nimbrel::LiveSettings& live = dialog->liveSettings();
    // Set before the press so the new control's first field shows 60 rather than a default value;
    // the other three fields show 255, 0.40 and 1.00.
    live.binaryThreshold = 60;
    click(1122);
    QPointer<nimbrel::CSegmentationControl> control = dialog->segmentationControl();
    ASSERT_FALSE(control.isNull());
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(live.segmentation);
    EXPECT_EQ(dialog->bitmapOf(1122), 133);
    const char* shown[4] = {"60", "255", "0.40", "1.00"};
    for (int field = 0; field < 4; ++field)
        EXPECT_EQ(control->edit(field)->text(), shown[field]) << field;

    click(1122);
    EXPECT_TRUE(control.isNull());
    EXPECT_FALSE(live.segmentation);
    EXPECT_EQ(dialog->bitmapOf(1122), 132);
    // Deleting the control turns segmentation off but leaves the values it showed in use.
    EXPECT_DOUBLE_EQ(live.binaryThreshold, 60.0); // the values stay in use

    ASSERT_EQ(hook.toasts.size(), 2u);
    EXPECT_EQ(hook.toasts[0].text, "Segmentation Started");
    // The start toast lasts 1000 ms while the cancel toast lasts 2000 ms, and the cancel text has
    // a double space.
    EXPECT_EQ(hook.toasts[0].durationMs, 1000);
    EXPECT_EQ(hook.toasts[1].text, "Segmentation  Cancelled");
    EXPECT_EQ(hook.toasts[1].durationMs, 2000);
}

TEST_F(NimbrelWindow, StatisticsWindowsOpenResetAndRefresh)
{
    // Only slots 3 and 0 are given cascade text; the next test shows that a slot without one gets
    // no window.
    dialog->cascadeCombo(3)->setEditText("/c/three.xml");
    dialog->cascadeCombo(0)->setEditText("/c/zero.xml");
    nimbrel::SlotStatsTable& stats = dialog->slotStats();
    // Four detections are made before opening; opening resets the slot's counts, so total reads 0
    // below.
    for (int i = 0; i < 4; ++i)
        stats.addDetection(3, 0.5);
    dialog->liveSettings().frameCounter = 17;
    // The hook's pointer position decides where the statistics window opens, as checked at 371 and
    // 399.
    hook.pointer = QPoint(400, 300);

    // Button 1115+k opens slot k's statistics window. Only the pressed slot is marked open, and it
    // takes the frame counter, the slot colour and the cascade text as its title.
    click(1115 + 3);
    CShowStats* first = dialog->statsWindow(3);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(stats.windowOpen(3));
    EXPECT_FALSE(stats.windowOpen(0));
    EXPECT_EQ(stats.copy(3).total, 0);
    EXPECT_EQ(first->record().frames, 17);
    EXPECT_EQ(first->record().colour, nimbrel::slotColour(3).display);
    EXPECT_EQ(first->windowTitle(), "/c/three.xml");
    EXPECT_EQ(first->frameGeometry().topLeft(), QPoint(400, 300));

    // Pressed again while open: nothing.
    stats.addDetection(3, 0.5);
    // A press while the window is open neither replaces it nor resets the counts, so the detection
    // added just before is kept.
    click(1115 + 3);
    EXPECT_EQ(dialog->statsWindow(3), first);
    EXPECT_EQ(stats.copy(3).total, 1);

    // The timer refreshes the open window: frames, colour, counts.
    dialog->liveSettings().frameCounter = 40;
    click(1056 + 3); // slot 3 turns red
    // Called directly instead of waiting for a timer. It copies the counts, the current frame
    // counter and the slot's colour only into windows that are open.
    dialog->OnStatsTimer();
    EXPECT_EQ(first->record().total, 1);
    EXPECT_EQ(first->record().frames, 40);
    // Button 1059 is in group 1056, so it gives slot 3 colourIndex 4, and the window takes
    // slotColour(4).
    EXPECT_EQ(first->record().colour, nimbrel::slotColour(4).display);
    EXPECT_EQ(stats.copy(0).frames, 0); // slot 0 has no window: not refreshed

    // Closed and opened again: a new window at the new place, counts from 0.
    first->findChild<QPushButton*>("1")->click();
    // The close button's deletion is deferred. Deferred deletes are sent here, so statsWindow(3)
    // can report null and the slot is marked closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialog->statsWindow(3), nullptr);
    EXPECT_FALSE(stats.windowOpen(3));
    dialog->OnStatsTimer(); // nothing open, nothing touched
    hook.pointer = QPoint(100, 120);
    click(1115 + 3);
    CShowStats* second = dialog->statsWindow(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->record().total, 0);
    EXPECT_EQ(second->frameGeometry().topLeft(), QPoint(100, 120));
    EXPECT_FALSE(stats.windowOpen(0));
}

TEST_F(NimbrelWindow, StatisticsOfASlotWithoutCascadeResetsButOpensNothing)
{
    nimbrel::SlotStatsTable& stats = dialog->slotStats();
    // The detection is added only so the reset below has something to clear.
    stats.addDetection(1, -0.5);
    // Slot 1 has no cascade text, so the press resets its counts, keeping slot 1 as the owner, and
    // opens no window.
    click(1115 + 1);
    EXPECT_EQ(dialog->statsWindow(1), nullptr);
    EXPECT_EQ(stats.copy(1).total, 0);
    EXPECT_EQ(stats.copy(1).slot, 1);
    EXPECT_FALSE(stats.windowOpen(1));
}

TEST_F(NimbrelWindow, SpaceStepsFramesOnlyInFrameByFrameMode)
{
    QLineEdit* edit = dialog->scaleEdit(1);
    edit->setFocus();
    edit->setText("1.05");
    // The cursor is put at the end so typed characters append, giving "1.05 " and later "1.05 7".
    edit->setCursorPosition(4);

    // Off: the space reaches the edit.
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(edit->text(), "1.05 ");
    EXPECT_FALSE(dialog->liveSettings().frameAdvance);

    // In frame-by-frame mode a space press is taken by the window: the edit's text stays as it was
    // and frameAdvance is set.
    click(1114); // frame by frame on
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(edit->text(), "1.05 ");
    EXPECT_TRUE(dialog->liveSettings().frameAdvance);

    // Other keys pass, and so do key releases.
    dialog->liveSettings().frameAdvance = false;
    QTest::keyClick(edit, Qt::Key_7);
    EXPECT_EQ(edit->text(), "1.05 7");
    QTest::keyRelease(edit, Qt::Key_Space);
    EXPECT_FALSE(dialog->liveSettings().frameAdvance);

    // An auto-repeated space counts too.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    // The event's last argument marks it as auto-repeated, and it still sets frameAdvance without
    // reaching the edit.
    QCoreApplication::sendEvent(edit, &repeat);
    EXPECT_TRUE(dialog->liveSettings().frameAdvance);
    EXPECT_EQ(edit->text(), "1.05 7");
}

TEST_F(NimbrelWindow, FindSourceAndCascade)
{
    // Cancelled dialogs change nothing.
    hook.fileAnswers = {"", ""};
    click(1001);
    // Button 1092+k looks up slot k's cascade.
    click(1092 + 2);
    EXPECT_TRUE(dialog->sourceCombo()->currentText().isEmpty());
    EXPECT_TRUE(dialog->cascadeCombo(2)->currentText().isEmpty());
    EXPECT_TRUE(dialog->sourceList().entries().isEmpty());
    // Each lookup says what it looks for and offers its own kind of file first.
    const auto joined = [](const QStringList& list) { return list.join(" | ").toStdString(); };
    const std::string source = "Select a source file", cascade = "Select a Cascade";
    const std::string videos = "Videos (*.avi *.mpg *.mov);;All Files (*)", cascades = "Cascade (*.xml);;All Files (*)";
    // Captions and filters are recorded for every dialog shown, cancelled ones included, which is
    // why later checks list five entries.
    EXPECT_EQ(joined(hook.fileCaptions), source + " | " + cascade);
    EXPECT_EQ(joined(hook.fileFilters), videos + " | " + cascades);

    // The third answer, 128 characters long, is used by the slot 5 lookup further down.
    hook.fileAnswers = {"/v/ab.avi", "/c/eye.xml", QString(128, 'x')};
    click(1001);
    EXPECT_EQ(dialog->sourceCombo()->currentText(), "/v/ab.avi");
    EXPECT_EQ(dialog->sourceText(), "/v/ab.avi");
    EXPECT_EQ(items(*dialog->sourceCombo()), QStringList{"/v/ab.avi"});
    EXPECT_EQ(dialog->sourceList().entries(), QStringList{"/v/ab.avi"});

    click(1092 + 2);
    EXPECT_EQ(dialog->cascadeCombo(2)->currentText(), "/c/eye.xml");
    EXPECT_EQ(dialog->cascadeList().entries(), QStringList{"/c/eye.xml"});
    // A cascade lookup sets the edit text and the shared cascade list but adds no item to the
    // slot's combo, unlike the source lookup at 466.
    EXPECT_EQ(dialog->cascadeCombo(2)->count(), 0); // the boxes' lists stay as they were

    // A path longer than a recent entry works but is not remembered.
    click(1092 + 5);
    EXPECT_EQ(dialog->cascadeCombo(5)->currentText(), QString(128, 'x'));
    EXPECT_EQ(dialog->cascadeList().entries(), QStringList{"/c/eye.xml"});
    EXPECT_EQ(joined(hook.fileCaptions), source + " | " + cascade + " | " + source + " | " + cascade + " | " + cascade);
    EXPECT_EQ(joined(hook.fileFilters), videos + " | " + cascades + " | " + videos + " | " + cascades + " | " + cascades);
}

TEST_F(NimbrelWindow, SourceHistoryKeepsThePrefixRule)
{
    dialog->sourceCombo()->setEditText("/v/ab.avi");
    dialog->UpdateSourceHistory();
    // "/V/A" differs from the start of "/v/ab.avi" only in case. It becomes the source text but is
    // added neither to the combo nor to the list.
    dialog->sourceCombo()->setEditText("/V/A");
    dialog->UpdateSourceHistory();
    EXPECT_EQ(dialog->sourceText(), "/V/A");
    EXPECT_EQ(items(*dialog->sourceCombo()), QStringList{"/v/ab.avi"});
    EXPECT_EQ(dialog->sourceList().entries(), QStringList{"/v/ab.avi"});

    // This 133-character path is added to the combo's items but not to the remembered source list.
    const QString longPath = "/v/" + QString(130, 'l');
    dialog->sourceCombo()->setEditText(longPath);
    dialog->UpdateSourceHistory();
    EXPECT_EQ(items(*dialog->sourceCombo()), (QStringList{"/v/ab.avi", longPath}));
    EXPECT_EQ(dialog->sourceList().entries(), QStringList{"/v/ab.avi"});

    // An empty box leaves the source text as it was.
    dialog->sourceCombo()->setEditText(QString());
    dialog->UpdateSourceHistory();
    EXPECT_EQ(dialog->sourceText(), longPath);
}

namespace {

// A fake run: it records the texts it was given and lasts until Stop (or, when `endAtOnce`,
// ends by itself at once, as at the end of a source). Shared with the runs, which may outlive
// a failed test's body.
struct FakeRuns {
    // Counts runs that have entered the work body; tests wait on it to know a run's thread has
    // begun.
    std::atomic<int> started{0};
    std::atomic<bool> endAtOnce{false};
    std::atomic<bool> release{true}; // false: a stopped run waits for it before it ends
    std::mutex lock;
    // Each run's texts in start order. It is written from run threads, so it is read only under
    // lock.
    std::vector<nimbrel::RunTexts> texts;

    static std::shared_ptr<FakeRuns> make() { return std::make_shared<FakeRuns>(); }
};

// Each run records its texts, counts itself as started, then sleeps in one-hour steps. It
// re-checks after each step and goes on only once endAtOnce is set or a stop is requested. Finally
// it spins until release is true.
CNimbrelDlg::RunWork fakeWork(const std::shared_ptr<FakeRuns>& runs)
{
    return [runs](const nimbrel::RunTexts& t, const platform::StopToken& stop) {
        {
            std::lock_guard guard(runs->lock);
            // The texts are pushed before started is bumped, so a test that sees started == n can
            // read texts[n-1] under the lock.
            runs->texts.push_back(t);
        }
        ++runs->started;
        while (!runs->endAtOnce && !stop.stopRequested())
            stop.sleepFor(std::chrono::hours(1));
        while (!runs->release)
            std::this_thread::yield();
    };
}

// Lets a held run end when the test leaves, however it leaves.
struct ReleaseOnExit {
    std::shared_ptr<FakeRuns> runs;
    // Setting release when the test body ends, even through a failed ASSERT, lets a held run's
    // thread finish.
    ~ReleaseOnExit() { runs->release = true; }
};

} // namespace

TEST_F(NimbrelWindow, StopWithoutARunOnlyShowsItsToast)
{
    // With no run going, each Stop press only shows "Nimbrel has stopped!" for 2000 ms, and the
    // running flag stays false.
    click(1025);
    click(1025);
    ASSERT_EQ(hook.toasts.size(), 2u);
    for (const auto& t : hook.toasts) {
        EXPECT_EQ(t.text, "Nimbrel has stopped!");
        EXPECT_EQ(t.durationMs, 2000);
    }
    EXPECT_FALSE(dialog->liveSettings().running);
    EXPECT_FALSE(dialog->runGoing());
}

TEST_F(NimbrelWindow, StartTakesTheTextsResetsTheChartsAndRefusesASecondStart)
{
    auto runs = FakeRuns::make();
    dialog->setRunWork(fakeWork(runs));
    dialog->sourceCombo()->setEditText("/v/clip.avi");
    dialog->cascadeCombo(1)->setEditText("/c/one.xml");
    // Button 1072 is in group 1068, so it gives slot 4 colourIndex 2 before Start. Start resets
    // the charts but keeps that colour, as checked at 584.
    click(1068 + 4); // slot 4 magenta before the first Start
    // Set beforehand so the test can see Start zero the frame counter.
    dialog->liveSettings().frameCounter = 12;

    click(1024);
    // Start returns before the run thread begins the work, so the test waits for it.
    VORANDEL_WAIT_UNTIL(runs->started.load() == 1);
    EXPECT_TRUE(dialog->runGoing());
    EXPECT_TRUE(dialog->liveSettings().running);
    EXPECT_EQ(dialog->liveSettings().frameCounter, 0);
    EXPECT_EQ(hook.toastTexts(), QStringList{"Nimbrel is live!"});
    EXPECT_EQ(hook.toasts.back().durationMs, 1000);
    {
        std::lock_guard guard(runs->lock);
        EXPECT_EQ(runs->texts[0].source, "/v/clip.avi");
        EXPECT_EQ(runs->texts[0].cascades[1], "/c/one.xml");
        // Slot 0 was given no cascade text, so its entry in the run's texts is empty.
        EXPECT_TRUE(runs->texts[0].cascades[0].isEmpty());
    }
    EXPECT_EQ(items(*dialog->sourceCombo()), QStringList{"/v/clip.avi"});
    EXPECT_EQ(dialog->sourceList().entries(), QStringList{"/v/clip.avi"});
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(dialog->stripChart(k)->wasReset()) << k;
    // The chart of slot 4 draws in the colour picked before Start.
    dialog->stripChart(4)->AddValue(1.25);
    const QImage image = dialog->stripChart(4)->image();
    EXPECT_EQ(image.pixel(QPoint(671, 384 + 15) - dialog->stripChart(4)->imageRect().topLeft()), qRgb(156, 8, 158));

    // A second Start while the run is going only shows the refusal toast, and no second run
    // begins.
    click(1024);
    EXPECT_EQ(hook.toastTexts().last(), "No can do! Nimbrel is already running.");
    EXPECT_EQ(hook.toasts.back().durationMs, 2000);
    EXPECT_EQ(runs->started.load(), 1);

    ASSERT_NE(dialog->performanceWindow(), nullptr);
    EXPECT_EQ(dialog->performanceWindow()->windowTitle(), "Performance");
    // Stop deletes the performance window at once, while the run's thread ends later, hence the
    // wait for workerIdle.
    click(1025);
    EXPECT_EQ(dialog->performanceWindow(), nullptr);
    VORANDEL_WAIT_UNTIL(dialog->workerIdle());
    EXPECT_FALSE(dialog->liveSettings().running);
}

TEST_F(NimbrelWindow, StartAfterARunEndedByItselfStartsAgain)
{
    auto runs = FakeRuns::make();
    // With endAtOnce the run returns right after recording its texts, as at the end of a source.
    runs->endAtOnce = true;
    dialog->setRunWork(fakeWork(runs));
    click(1024);
    VORANDEL_WAIT_UNTIL(runs->started.load() == 1 && dialog->workerIdle());
    // The running flag still says running: the run never clears it. Its performance window
    // stays until the next Start, which replaces it.
    EXPECT_TRUE(dialog->liveSettings().running);
    QPointer<nimbrel::CPerformance> first = dialog->performanceWindow();
    ASSERT_FALSE(first.isNull());
    // This Start deletes the first performance window, leaving exactly one CPerformance child, and
    // shows the new one.
    click(1024);
    VORANDEL_WAIT_UNTIL(runs->started.load() == 2);
    EXPECT_EQ(hook.toastTexts(), (QStringList{"Nimbrel is live!", "Nimbrel is live!"}));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(dialog->findChildren<nimbrel::CPerformance*>().size(), 1);
    EXPECT_TRUE(dialog->performanceWindow()->isVisible());
}

TEST_F(NimbrelWindow, StartWaitsForARunStillFinishingAfterStop)
{
    // A run that takes its time to end after Stop, as one finishing its frame does.
    auto runs = FakeRuns::make();
    // With release false, a stopped run stays in its spin loop, so after Stop the run is still
    // going.
    runs->release = false;
    // Declared after runs so it still holds them when it is destroyed at the end of the body.
    ReleaseOnExit releaseOnExit{runs};
    dialog->setRunWork(fakeWork(runs));
    click(1024);
    VORANDEL_WAIT_UNTIL(runs->started.load() == 1);
    click(1025);
    EXPECT_TRUE(dialog->runGoing());
    // The timer can fire only if Start keeps processing events while it waits. Otherwise nothing
    // would release the run, and Start could not return.
    QTimer::singleShot(20, [runs] { runs->release = true; });
    click(1024); // waits, with events flowing, then starts
    // Being true straight after the click shows that the timer fired during Start's wait.
    EXPECT_TRUE(runs->release);
    VORANDEL_WAIT_UNTIL(runs->started.load() == 2);
    EXPECT_EQ(hook.toastTexts(),
              (QStringList{"Nimbrel is live!", "Nimbrel has stopped!", "Nimbrel is live!"}));
}

TEST_F(NimbrelWindow, StartRemembersTheSourceByThePrefixRule)
{
    auto runs = FakeRuns::make();
    runs->endAtOnce = true;
    dialog->setRunWork(fakeWork(runs));
    dialog->sourceCombo()->setEditText("/v/ab.avi");
    click(1024);
    VORANDEL_WAIT_UNTIL(dialog->workerIdle());
    // "/v/a" begins "/v/ab.avi", so it is not remembered, yet the run is still handed "/v/a".
    dialog->sourceCombo()->setEditText("/v/a");
    click(1024);
    VORANDEL_WAIT_UNTIL(runs->started.load() == 2);
    EXPECT_EQ(items(*dialog->sourceCombo()), QStringList{"/v/ab.avi"});
    EXPECT_EQ(dialog->sourceList().entries(), QStringList{"/v/ab.avi"});
    std::lock_guard guard(runs->lock);
    EXPECT_EQ(runs->texts[1].source, "/v/a");
}

TEST_F(NimbrelWindow, ClosingEndsARunningRun)
{
    auto runs = FakeRuns::make();
    dialog->setRunWork(fakeWork(runs));
    click(1024);
    VORANDEL_WAIT_UNTIL(runs->started.load() == 1);
    QPointer<nimbrel::CPerformance> performance = dialog->performanceWindow();
    // Closing ends the run before the click returns: the worker is idle with no waiting, running
    // is cleared, and the performance window is gone.
    control<QPushButton>(*dialog, "2")->click();
    EXPECT_TRUE(dialog->workerIdle());
    EXPECT_FALSE(dialog->liveSettings().running);
    EXPECT_TRUE(performance.isNull());
}

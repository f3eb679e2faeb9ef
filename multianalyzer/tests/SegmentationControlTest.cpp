// The segmentation control: its arrow rules over the four fields, typed values and what a new
// control shows.
#include "multianalyzer/core/LiveSettings.h"
#include "multianalyzer/ui/CSegmentationControl.h"
#include "multianalyzer/ui/UpDownArrows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

using nimbrel::CSegmentationControl;
using nimbrel::LiveSettings;

// Taken from UpDownArrows rather than written as literals, so each case passes deltaPos exactly
// the value that arrow's click emits.
constexpr int kUp = UpDownArrows::kUpChange;
constexpr int kDown = UpDownArrows::kDownChange;

// One table row; the loop indexes shown by press number, so shown needs one entry for every press.
struct SpinCase {
    const char* name;
    int field;                      // 0 binary threshold, 1 its "Set To", 2 peaks threshold, 3 its "Set To"
    const char* start;              // the edit's text before the presses
    std::vector<int> presses;
    std::vector<const char*> shown; // the edit after each press
    double inUse;                   // the live value after the last press
};

class SegmentationSpins : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SegmentationSpins, EachPressShowsAndWritesTheValue)
{
    const SpinCase& c = GetParam();
    LiveSettings settings;
    // No parent is given; the control reads and writes the LiveSettings passed in, and that object
    // is what the last check inspects.
    CSegmentationControl control(settings, nullptr);
    // The start text is set without emitting editingFinished, so the first arrow press is what
    // parses it; this is how the non-number, infinite and NaN rows reach the arrow logic.
    control.edit(c.field)->setText(QString::fromLatin1(c.start));
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
        // Emitting the signal stands in for a click, so these rows cover the step rules only; the
        // real buttons are clicked in AClickOnTheRealArrowsSteps.
        emit control.arrows(c.field)->deltaPos(c.presses[i]);
        EXPECT_EQ(control.edit(c.field)->text(), QString::fromLatin1(c.shown[i])) << "press " << i;
    }
    // kThresholdFields maps the field index to a member pointer into LiveSettings, so every row
    // checks whichever setting its own field writes.
    EXPECT_DOUBLE_EQ((settings.*nimbrel::kThresholdFields[std::size_t(c.field)].live).load(), c.inUse);
}

// As the rows show, binary fields step by 1 and peaks fields by 0.10, shown with two decimals.
// From 0.40, four downs give 0.30, 0.20, 0.10 and then 0.10 again. The binary threshold stays at 1
// going down and Set To stays at 255 going up. A typed 300 is left as it is by an up press, but a
// down press still gives 299. Unparsable or infinite text becomes 1 or 0.10, while "nan" in the
// peaks Set To stays on show and the setting reads 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, SegmentationSpins,
    ::testing::Values(SpinCase{"BinaryThresholdUp", 0, "40", {kUp}, {"41"}, 41},
                      SpinCase{"BinaryThresholdAtItsFloor", 0, "1", {kDown}, {"1"}, 1},
                      SpinCase{"PeaksThresholdDownFourTimes", 2, "0.40", {kDown, kDown, kDown, kDown},
                               {"0.30", "0.20", "0.10", "0.10"}, 0.1},
                      SpinCase{"BinarySetToAtTheTop", 1, "255", {kUp}, {"255"}, 255},
                      SpinCase{"PeaksSetToDown", 3, "1.00", {kDown}, {"0.90"}, 0.9},
                      SpinCase{"NotANumberBinary", 0, "abc", {kUp}, {"1"}, 1},
                      SpinCase{"NotANumberPeaks", 2, "abc", {kUp}, {"0.10"}, 0.1},
                      SpinCase{"TypedAboveTheTopUp", 1, "300", {kUp}, {"300"}, 300},
                      SpinCase{"TypedAboveTheTopDown", 1, "300", {kDown}, {"299"}, 299},
                      SpinCase{"Infinite", 0, "1e400", {kUp}, {"1"}, 1},
                      SpinCase{"NaN", 3, "nan", {kDown}, {"nan"}, 0}),
    [](const ::testing::TestParamInfo<SpinCase>& info) { return std::string(info.param.name); });

TEST(SegmentationControl, AClickOnTheRealArrowsSteps)
{
    LiveSettings settings;
    CSegmentationControl control(settings, nullptr);
    // Clicking the actual buttons covers their connection to the step logic. From the defaults, 40
    // and 0.40, one step each gives 41 and 0.30, and both reach the settings at once.
    control.arrows(0)->upArrow()->click();
    EXPECT_EQ(control.edit(0)->text(), "41");
    control.arrows(2)->downArrow()->click();
    EXPECT_EQ(control.edit(2)->text(), "0.30");
    EXPECT_DOUBLE_EQ(settings.binaryThreshold.load(), 41);
    EXPECT_DOUBLE_EQ(settings.peaksThreshold.load(), 0.3);
}

TEST(SegmentationControl, TypedValuesCountWhenEditingEnds)
{
    LiveSettings settings;
    CSegmentationControl control(settings, nullptr);
    // The typed text is committed by emitting editingFinished directly, in place of moving focus
    // away.
    control.edit(0)->setText("60");
    emit control.edit(0)->editingFinished();
    EXPECT_DOUBLE_EQ(settings.binaryThreshold.load(), 60);
    EXPECT_EQ(control.edit(0)->text(), "60");

    // The peaks value is rounded to two decimals when it is committed. 0.456 is shown as 0.46, and
    // the setting stores 0.46 rather than the typed value.
    control.edit(2)->setText("0.456");
    emit control.edit(2)->editingFinished();
    EXPECT_EQ(control.edit(2)->text(), "0.46");
    EXPECT_DOUBLE_EQ(settings.peaksThreshold.load(), 0.46);

    // Unparsable text in the binary Set To field commits as 0, and the edit is rewritten to show
    // it.
    control.edit(1)->setText("zz");
    emit control.edit(1)->editingFinished();
    EXPECT_EQ(control.edit(1)->text(), "0");
    EXPECT_DOUBLE_EQ(settings.binarySetTo.load(), 0);
}

TEST(SegmentationControl, ANewControlShowsTheValuesInUse)
{
    LiveSettings settings;
    // This is set before construction, so the check shows that the constructor reads the settings.
    // The other three fields show their defaults, the peaks fields with two decimals.
    settings.binaryThreshold = 60;
    CSegmentationControl control(settings, nullptr);
    EXPECT_EQ(control.windowTitle(), "Segmentation Control");
    EXPECT_EQ(control.edit(0)->text(), "60");
    EXPECT_EQ(control.edit(1)->text(), "255");
    EXPECT_EQ(control.edit(2)->text(), "0.40");
    EXPECT_EQ(control.edit(3)->text(), "1.00");
}

TEST(SegmentationControl, ControlsCarryTheirIdsAtTheirPlaces)
{
    LiveSettings settings;
    CSegmentationControl control(settings, nullptr);
    // Controls are found by their numeric ids, used as object names through findChild.
    EXPECT_EQ(control.size(), QSize(356, 91)); // 237 x 56 dialog units
    // Each field is a 60-wide edit followed by its 15-wide arrows, all at y 49, with the edits at
    // x 18, 99, 189 and 270. The first pair has id 1009 on the edit and 1008 on the arrows; the
    // later pairs take the lower id for the edit.
    const struct {
        const char* id;
        QRect rect;
    } expected[] = {{"1009", QRect(18, 49, 60, 23)}, {"1008", QRect(78, 49, 15, 23)},
                    {"1010", QRect(99, 49, 60, 23)}, {"1011", QRect(159, 49, 15, 23)},
                    {"1012", QRect(189, 49, 60, 23)}, {"1013", QRect(249, 49, 15, 23)},
                    {"1014", QRect(270, 49, 60, 23)}, {"1015", QRect(330, 49, 15, 23)}};
    for (const auto& e : expected) {
        auto* widget = control.findChild<QWidget*>(e.id);
        ASSERT_NE(widget, nullptr) << e.id;
        EXPECT_EQ(widget->geometry(), e.rect) << e.id;
    }
    // Geometry alone cannot tell an edit from an arrow pair, so one of each is also checked for
    // its class.
    EXPECT_NE(qobject_cast<QLineEdit*>(control.findChild<QWidget*>("1012")), nullptr);
    EXPECT_NE(qobject_cast<UpDownArrows*>(control.findChild<QWidget*>("1015")), nullptr);
}

TEST(SegmentationControl, EscOnlyHidesIt)
{
    LiveSettings settings;
    settings.segmentation = true;
    auto* control = new CSegmentationControl(settings, nullptr);
    QPointer<CSegmentationControl> alive(control);
    control->show();
    // reject() is the Esc path of a dialog. The QPointer then shows that the object still exists
    // and is only hidden, which is why the test deletes it itself.
    control->reject();
    // This lets any posted deletion run before the pointer is checked.
    QApplication::processEvents();
    EXPECT_FALSE(alive.isNull());
    EXPECT_FALSE(control->isVisible());
    delete control;
}

} // namespace

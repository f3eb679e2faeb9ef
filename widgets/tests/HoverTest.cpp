/*
 * Tests ButtonHoverProc and CTooltip. A rest of the pointer on a watched button or zone shows one
 * tooltip beside the pointer. Leaving, moving onto another button or zone, or hiding or deleting
 * the button removes it. The Hover fixture watches two touching buttons with a 40 ms hover time
 * and starts with the pointer off both. Most tests call restNow() on the tracker instead of
 * waiting out the timer. The Tooltip tests check the outline, mask, colours, text placement and
 * sizes, and whether every help text fits its width in the substituted font.
 */
#include "platform/Startup.h"
#include "platform/testing/Wait.h"
#include "widgets/ButtonHoverProc.h"

#include "WidgetTestSupport.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using platform::testing::kDefaultWait;
using platform::testing::scaledMs;
using platform::testing::waitUntil;

namespace {

// Hidden windows still count as top-level widgets, so a count of 0 means the tooltip window is
// gone, not merely hidden.
int tooltipWindows()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CTooltip*>(w))
            ++count;
    return count;
}

// A window with two watched buttons, as the programs' dialogs have them.
class Hover : public ::testing::Test {
protected:
    // The hover time is kept short so that the one real wait in the first test ends quickly.
    static constexpr int kHoverMs = 40;

    void SetUp() override
    {
        m_window.resize(300, 120);
        m_start = new QPushButton(&m_window);
        m_start->setGeometry(10, 10, 40, 30);
        m_stop = new QPushButton(&m_window);
        m_stop->setGeometry(50, 10, 40, 30); // touching: the pointer can go straight across
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window, scaledMs(kDefaultWait)));
        // The pointer is parked off both buttons before they are watched, so each test begins with
        // no rest under way.
        QTest::mouseMove(&m_window, QPoint(250, 100));
        // 80 is the tooltip's width; its height is always 20 in the geometry checks.
        m_hover.watch(m_start, "Start the compare", 80);
        m_hover.watch(m_stop, "Stop the compare", 80);
    }

    QuietOffscreenWarnings m_quiet;
    QWidget m_window;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    ButtonHoverProc m_hover{kHoverMs};
};

} // namespace

TEST_F(Hover, ARestShowsOneTooltipBesideThePointerUntilLeave)
{
    QTest::mouseMove(m_start, QPoint(5, 6));
    // Right after the move no tooltip shows yet; only the end of the hover time brings it.
    EXPECT_EQ(m_hover.tooltip(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return m_hover.tooltip() != nullptr; }, "the tooltip after the hover time"));
    CTooltip* tip = m_hover.tooltip();
    EXPECT_EQ(tip->text(), "Start the compare");
    // The box sits at the pointer's global position plus (12, 10): button point (5, 6) at global p
    // gives the rectangle p + (12, 10), 80 by 20.
    EXPECT_EQ(tip->geometry(), QRect(m_start->mapToGlobal(QPoint(5, 6)) + QPoint(12, 10), QSize(80, 20)));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->windowFlags().testFlag(Qt::ToolTip));

    // A long rest, with small moves, still shows that one tooltip: no second wait begins.
    EXPECT_FALSE(m_hover.tracker().waiting());
    QTest::mouseMove(m_start, QPoint(20, 20));
    EXPECT_FALSE(m_hover.tracker().waiting());
    // Even a forced rest now brings no new tooltip: the same object stays, and only one tooltip
    // window exists.
    m_hover.tracker().restNow();
    EXPECT_EQ(m_hover.tooltip(), tip);
    EXPECT_EQ(tooltipWindows(), 1);

    QTest::mouseMove(&m_window, QPoint(250, 100));
    EXPECT_EQ(m_hover.tooltip(), nullptr);
    EXPECT_EQ(tooltipWindows(), 0);
}

TEST_F(Hover, StraightOntoTheNextButtonNeedsANewRest)
{
    // x = 35 is near the start button's right edge at 40, so the next move to x = 2 on the stop
    // button goes straight across.
    QTest::mouseMove(m_start, QPoint(35, 15));
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    QTest::mouseMove(m_stop, QPoint(2, 15));
    // Crossing straight onto the next button removes the tooltip and starts a new wait.
    EXPECT_EQ(m_hover.tooltip(), nullptr);
    EXPECT_TRUE(m_hover.tracker().waiting());
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    EXPECT_EQ(m_hover.tooltip()->text(), "Stop the compare");
}

TEST_F(Hover, MovesInsideTheBoxKeepTheWaitAndMovesOutRestartIt)
{
    // A hover time that cannot pass during the test, and a part of it that must.
    const int hoverMs = scaledMs(std::chrono::seconds(60));
    const int passedMs = scaledMs(std::chrono::milliseconds(100));
    m_hover.tracker().setHoverTime(hoverMs);
    QTest::mouseMove(m_start, QPoint(10, 10));
    // The test waits until at least passedMs of the long hover time has gone.
    ASSERT_TRUE(waitUntil([&] { return m_hover.tracker().remainingMs() <= hoverMs - passedMs; },
                          "part of the hover time has passed"));
    QTest::mouseMove(m_start, QPoint(12, 8)); // within 2 pixels: the same rest
    const int kept = m_hover.tracker().remainingMs();
    EXPECT_LE(kept, hoverMs - passedMs);
    QTest::mouseMove(m_start, QPoint(13, 8)); // 3 pixels from where it stopped: a new wait
    EXPECT_GT(m_hover.tracker().remainingMs(), kept);
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    // The tooltip stands beside the point where the wait last restarted, (13, 8), not where it
    // began, (10, 10).
    EXPECT_EQ(m_hover.tooltip()->pos(), m_start->mapToGlobal(QPoint(13, 8)) + QPoint(12, 10));
}

TEST_F(Hover, HiddenOrDestroyedButtonsTakeTheirTooltipAlong)
{
    QTest::mouseMove(m_start, QPoint(5, 5));
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    // Hiding the button alone, with no pointer move, removes its tooltip.
    m_start->hide();
    EXPECT_EQ(m_hover.tooltip(), nullptr);

    QTest::mouseMove(m_stop, QPoint(5, 5));
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    // A deleted child leaves its parent, so the window's own teardown does not delete it again.
    delete m_stop;
    EXPECT_EQ(m_hover.tooltip(), nullptr);
    EXPECT_EQ(tooltipWindows(), 0);
}

TEST_F(Hover, WatchedButtonsStillGetTheirEvents)
{
    // Watching must not swallow mouse events: one click still emits clicked exactly once.
    QSignalSpy clicks(m_start, &QPushButton::clicked);
    QTest::mouseClick(m_start, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(Hover, ZonesAreAskedAtHoverTime)
{
    QWidget bar(&m_window);
    bar.setGeometry(100, 10, 90, 100);
    bar.show();
    int asked = 0;
    // The zone callback returns the help for a point, or nullopt where there is none; `asked`
    // counts its calls.
    m_hover.watchZones(&bar, [&asked](const QPoint& p) -> std::optional<HoverHelp> {
        ++asked;
        if (p.y() < 40)
            return HoverHelp{"Oskarda", 78};
        return std::nullopt;
    });
    QTest::mouseMove(&bar, QPoint(10, 20));
    // Moving alone asks nothing; the callback runs only when a rest is reached.
    EXPECT_EQ(asked, 0);
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    EXPECT_EQ(m_hover.tooltip()->text(), "Oskarda");
    EXPECT_EQ(m_hover.tooltip()->width(), 78);
    QTest::mouseMove(&m_window, QPoint(250, 100));
    EXPECT_EQ(m_hover.tooltip(), nullptr);

    QTest::mouseMove(&bar, QPoint(10, 70)); // no zone there
    m_hover.tracker().restNow();
    EXPECT_EQ(m_hover.tooltip(), nullptr);
    // Each rest asked once, two in all, and at y = 70 the answer was nullopt, so no tooltip
    // showed.
    EXPECT_EQ(asked, 2);
}

TEST_F(Hover, AnotherZoneRemovesTheTooltipAndNeedsANewRest)
{
    QWidget bar(&m_window);
    bar.setGeometry(100, 10, 90, 100);
    bar.show();
    const auto help = [](const QPoint& p) -> std::optional<HoverHelp> {
        return p.y() < 50 ? HoverHelp{"Oskarda", 78} : HoverHelp{"Create List", 52};
    };
    // The third argument names the zone of a point; moving to a point of another zone counts as
    // leaving.
    m_hover.watchZones(&bar, help, [](const QPoint& p) { return p.y() < 50 ? 1 : 2; });

    QTest::mouseMove(&bar, QPoint(10, 20));
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    EXPECT_EQ(m_hover.tooltip()->text(), "Oskarda");
    QTest::mouseMove(&bar, QPoint(30, 30)); // within the zone: the tooltip stays
    ASSERT_NE(m_hover.tooltip(), nullptr);

    QTest::mouseMove(&bar, QPoint(10, 70));
    // Moving into zone 2 removes the tooltip at once, and a new rest shows zone 2's own text and
    // width.
    EXPECT_EQ(m_hover.tooltip(), nullptr);
    m_hover.tracker().restNow();
    ASSERT_NE(m_hover.tooltip(), nullptr);
    EXPECT_EQ(m_hover.tooltip()->text(), "Create List");
    EXPECT_EQ(m_hover.tooltip()->width(), 52);
}

TEST_F(Hover, ManyShowAndHideCyclesLeaveNoWindowsBehind)
{
    const int before = QApplication::topLevelWidgets().size();
    // 500 rests alternate between the two buttons, and each must show a tooltip and then lose it
    // again.
    for (int i = 0; i < 500; ++i) {
        QTest::mouseMove(i % 2 ? m_start : m_stop, QPoint(5, 5));
        m_hover.tracker().restNow();
        ASSERT_NE(m_hover.tooltip(), nullptr) << i;
        QTest::mouseMove(&m_window, QPoint(250, 100));
        ASSERT_EQ(m_hover.tooltip(), nullptr) << i;
    }
    // Posted events run before the top-level widgets are counted again, and the count must match
    // the one taken at the start.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST(Tooltip, OutlineIsTheRoundedRectangleOfThirtyThreePoints)
{
    const std::vector<QPoint> expected{
        {0, 8},   {0, 7},   {0, 6},   {0, 5},   {1, 4},   {1, 3},   {2, 2},   {4, 1},   {72, 0},
        {75, 1},  {77, 2},  {78, 3},  {78, 4},  {79, 5},  {79, 6},  {79, 7},  {80, 12}, {79, 13},
        {79, 14}, {79, 15}, {78, 16}, {78, 17}, {77, 18}, {75, 19}, {8, 20},  {7, 19},  {6, 19},
        {5, 19},  {4, 18},  {3, 18},  {2, 17},  {1, 15},  {0, 14}};
    // For an 80 by 20 tooltip, the outline must equal the fixed 33-point polygon, point by point
    // and in order.
    EXPECT_EQ(BuildOutline(80, 20), expected);
}

TEST(Tooltip, PaleYellowBodyMaskedCornersTextFromThreeFour)
{
    QuietOffscreenWarnings quiet;
    CTooltip tip("Start the analyzer", 80, QPoint(100, 200));
    // The tooltip stands at the given point plus (12, 10): (100, 200) gives (112, 210), and the
    // size is 80 by 20.
    EXPECT_EQ(tip.geometry(), QRect(112, 210, 80, 20));
    // The mask cuts away the corner pixels (0, 0) and (79, 19) and keeps the middle.
    EXPECT_FALSE(tip.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(tip.mask().contains(QPoint(79, 19)));
    EXPECT_TRUE(tip.mask().contains(QPoint(40, 10)));

    const QImage image = grabImage(tip);
    EXPECT_EQ(image.pixel(75, 16), 0xFFFFFFC8u); // right of the text, below it
    const QPoint ink = inkTopLeft(image);
    const int left = ink.x(), top = ink.y();
    // The text's ink begins 3 to 5 pixels in and 4 to 8 pixels down, a range that allows for
    // differences between fonts.
    EXPECT_GE(left, 3);
    EXPECT_LE(left, 5);
    EXPECT_GE(top, 4);
    EXPECT_LE(top, 8);
}

TEST(Tooltip, TinyWidthsAndEmptyOrLongTextsAreSafe)
{
    QuietOffscreenWarnings quiet;
    // Widths of zero or less still give a tooltip at least one pixel wide, and each one must grab
    // without failing.
    for (int width : {-5, 0, 1, 7, 16}) {
        CTooltip tip(QString(), width, QPoint(0, 0));
        EXPECT_GE(tip.width(), 1);
        grabImage(tip);
    }
    CTooltip tip(QString(500, 'W'), 60, QPoint(0, 0));
    EXPECT_EQ(tip.size(), QSize(60, 20)); // cut at the edge, never widened
    grabImage(tip);
}

// Every help text of the suite fits its fixed width in the substituted font.
TEST(Tooltip, EveryHelpTextFitsItsWidth)
{
    // The widths only hold in the substituted font, so its family is checked before any text is
    // measured.
    platform::installFontSubstitutions();
    const QFont font = CTooltip::textFont();
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans") << "fonts-liberation2 is missing";

    struct Help {
        const char* text;
        int width;
    };
    const Help helps[] = {
        // Stillara
        {"Start the Extraction", 90}, {"Stop the Extraction", 90},
        // Tolvane
        {"Start the analysis", 90}, {"Stop the analysis", 90},
        // Oskarda
        {"Start/Stop AI", 60}, {"Activate/De-Activate Video", 120}, {"Start/Stop Recording", 90},
        {"Start the analyzer", 80}, {"Stop the analyzer", 80},
        // Pelvane
        {"Start the compare", 80}, {"Stop the compare", 80},
        // Confidence
        {"Start the analyzer", 80}, {"Stop the analyzer", 80},
        // Nimbrel
        {"Start the Nimbrel", 130}, {"Stop the Nimbrel", 130}, {"Turn this cascade on/off", 110},
        {"Change cascade color to blue", 126}, {"Change cascade color to red", 120},
        {"Change cascade color to green", 130}, {"Change cascade color to magenta", 144},
        {"Change cascade color to yellow", 134}, {"Change cascade color to purple", 134},
        {"Lookup a cascade", 80}, {"Current Stats", 60},
        // Vorandel
        {"Oskarda", 78}, {"Create List", 52}, {"Extract Vectors", 68}, {"Merge Vectors", 64},
        {"Renumber", 48}, {"Select", 32}, {"Stillara", 64}, {"Tolvane", 68}, {"Pelvane", 80},
        {"Monitor", 80}, {"Confidence", 88}, {"Trainer", 38}, {"Nimbrel", 92},
    };
    const QFontMetrics metrics(font);
    for (const Help& help : helps)
        EXPECT_LE(metrics.horizontalAdvance(help.text), help.width - 3) << help.text;
}

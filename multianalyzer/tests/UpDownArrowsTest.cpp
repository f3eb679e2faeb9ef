// The up-down arrows: the sign of each arrow, holding, and the arrow keys.
#include "multianalyzer/ui/UpDownArrows.h"
#include "platform/testing/Wait.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Exercises UpDownArrows inside a shown parent window and records its deltaPos signal with a
// QSignalSpy. changes turns the spy's recorded emissions into the list of their first arguments,
// so each test can compare the whole sequence of steps at once. The tests check several
// behaviours: the up arrow gives -1 and the down arrow +1; holding an arrow keeps emitting; arrow
// keys step only when the options ask for it; and a click on the arrows leaves keyboard focus in a
// line edit. Each test waits for its window to be exposed or active before sending any input.
QList<int> changes(const QSignalSpy& spy)
{
    QList<int> out;
    // Each spy entry is the argument list of one emission; only the first argument, the step, is
    // kept.
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toInt();
    return out;
}

} // namespace

TEST(UpDownArrows, ArrowsFillTheRectangleAndGiveMinusOneAndPlusOne)
{
    QWidget window;
    // With a height of 25, the checks below expect the up arrow to take the top 12 rows and the
    // down arrow the remaining 13, so the odd row goes to the down arrow.
    UpDownArrows arrows(&window, QRect(892, 67, 10, 25));
    window.resize(1000, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    EXPECT_EQ(arrows.geometry(), QRect(892, 67, 10, 25));
    EXPECT_EQ(arrows.upArrow()->geometry(), QRect(0, 0, 10, 12));
    EXPECT_EQ(arrows.downArrow()->geometry(), QRect(0, 12, 10, 13));

    QSignalSpy spy(&arrows, &UpDownArrows::deltaPos);
    // The expected list follows click order, so one up click then two down clicks give -1, 1, 1.
    QTest::mouseClick(arrows.upArrow(), Qt::LeftButton);
    QTest::mouseClick(arrows.downArrow(), Qt::LeftButton);
    QTest::mouseClick(arrows.downArrow(), Qt::LeftButton);
    EXPECT_EQ(changes(spy), (QList<int>{-1, 1, 1}));
}

TEST(UpDownArrows, HoldingAnArrowRepeatsIt)
{
    QWidget window;
    UpDownArrows arrows(&window, QRect(0, 0, 10, 25));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    // A 1 ms delay and interval make the button's auto-repeat fire almost at once, so the wait
    // below ends quickly.
    arrows.upArrow()->setAutoRepeatDelay(1);
    arrows.upArrow()->setAutoRepeatInterval(1);

    QSignalSpy spy(&arrows, &UpDownArrows::deltaPos);
    QTest::mousePress(arrows.upArrow(), Qt::LeftButton);
    // At least three emissions show that the hold repeated rather than emitting once; every one of
    // them must still be -1.
    VORANDEL_WAIT_UNTIL(spy.count() >= 3);
    QTest::mouseRelease(arrows.upArrow(), Qt::LeftButton);
    for (int change : changes(spy))
        EXPECT_EQ(change, -1);
}

TEST(UpDownArrows, ArrowKeysStepOnlyWhenAskedFor)
{
    QWidget window;
    UpDownArrows plain(&window, QRect(0, 0, 10, 25));
    // The three widgets cover three combinations of options: the defaults, arrow keys with a tab
    // stop, and a tab stop alone.
    UpDownArrows keyed(&window, QRect(20, 0, 10, 25), {.arrowKeys = true, .tabStop = true});
    UpDownArrows tabbed(&window, QRect(40, 0, 10, 25), {.arrowKeys = false, .tabStop = true});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, platform::testing::scaledMs(platform::testing::kDefaultWait)));

    QSignalSpy plainSpy(&plain, &UpDownArrows::deltaPos);
    QSignalSpy keyedSpy(&keyed, &UpDownArrows::deltaPos);
    QSignalSpy tabbedSpy(&tabbed, &UpDownArrows::deltaPos);
    // Left is sent too but is no stepping key, so only Up and Down may produce changes.
    for (UpDownArrows* arrows : {&plain, &keyed, &tabbed}) {
        QTest::keyClick(arrows, Qt::Key_Up);
        QTest::keyClick(arrows, Qt::Key_Down);
        QTest::keyClick(arrows, Qt::Key_Left);
    }
    EXPECT_TRUE(plainSpy.isEmpty());
    EXPECT_TRUE(tabbedSpy.isEmpty());
    // The keys keep the arrows' signs: Key_Up gives -1 and Key_Down gives +1.
    EXPECT_EQ(changes(keyedSpy), (QList<int>{-1, 1}));
    // The focus policy follows the options: arrow keys give StrongFocus, a tab stop alone gives
    // TabFocus, and the defaults give NoFocus.
    EXPECT_EQ(keyed.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(tabbed.focusPolicy(), Qt::TabFocus);
}

TEST(UpDownArrows, AClickLeavesTheFocusInTheFieldBeingTyped)
{
    QWidget window;
    QLineEdit edit(&window);
    UpDownArrows arrows(&window, QRect(200, 0, 10, 25), {.arrowKeys = false, .tabStop = true});
    window.show();
    window.activateWindow();
    // This test waits for an active window rather than an exposed one, because it checks keyboard
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    edit.setFocus();
    // The arrows here are a tab stop with TabFocus, which a mouse click does not take, so the edit
    // keeps the focus.
    QTest::mouseClick(arrows.upArrow(), Qt::LeftButton);
    EXPECT_TRUE(edit.hasFocus());
}

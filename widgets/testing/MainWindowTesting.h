#pragma once
// What the tests of the detecting programs' main windows share: the window fixture (its recent
// lists emptied, the window shown and exposed, toasts and pickers answered by the test hook),
// the check of a window's control table, and the check that a close leaves the screen while a
// run is still held (never timed: the state is looked at while the run cannot have returned).
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "platform/testing/WindowTestSupport.h"
#include "widgets/ButtonHoverProc.h"
#include "widgets/CTooltip.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QObject>
#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace widgets::testing {

template <class Dialog>
class MainWindowTest : public ::testing::Test {
protected:
    // `recentSections`: the profile sections of the window's recent lists (string literals).
    template <class Sections>
    explicit MainWindowTest(const Sections& recentSections)
        : m_recentSections(std::begin(recentSections), std::end(recentSections))
    {
    }

    void SetUp() override
    {
        platform::testing::clearRecentLists(m_recentSections);
        dialog = std::make_unique<Dialog>();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
        QCoreApplication::processEvents(); // what the window posts itself at start
    }
    void TearDown() override { dialog.reset(); }

    void click(const QString& id) { platform::testing::control<QAbstractButton>(*dialog, id)->click(); }
    void click(int id) { click(QString::number(id)); }
    bool toastShown(const QString& text) const { return hook.toastTexts().contains(text); }

    platform::RecordingUiHook hook;
    std::unique_ptr<Dialog> dialog;

private:
    std::vector<const char*> m_recentSections;
};

// One row of a window's control table: the control's id, the caption a button shows (none: not
// checked) and where the template places it.
struct PlacedControl {
    const char* id;
    const char* text;
    QRect rect;
};

// Every control stands where the table says, and every button named with a text shows it.
inline void expectControls(const QWidget& window, std::initializer_list<PlacedControl> controls)
{
    for (const PlacedControl& c : controls) {
        QWidget* w = platform::testing::control(window, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_TRUE(platform::testing::placedAt(w, c.rect)) << c.id;
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && c.text) {
            EXPECT_EQ(b->text(), c.text) << c.id;
        }
    }
}

// One button's hover help: its id, the help text, the tooltip's width (its height is 20).
struct HoverHelp {
    const char* id;
    const char* help;
    int width;
};

// The window's hover help waits its second, then resting on each button shows that button's
// help, and moving to `away` (a point of the window off every button) takes it away.
inline void expectHoverHelp(QWidget& window, std::initializer_list<HoverHelp> buttons, QPoint away)
{
    auto* hover = window.findChild<ButtonHoverProc*>();
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->tracker().hoverTimeMs(), 1000);
    QTest::mouseMove(&window, away);
    for (const HoverHelp& b : buttons) {
        QTest::mouseMove(platform::testing::control(window, b.id), QPoint(5, 5));
        EXPECT_EQ(hover->tooltip(), nullptr) << b.id;
        hover->tracker().restNow();
        ASSERT_NE(hover->tooltip(), nullptr) << b.id;
        EXPECT_EQ(hover->tooltip()->text(), b.help);
        EXPECT_EQ(hover->tooltip()->size(), QSize(b.width, 20));
        QTest::mouseMove(&window, away);
        EXPECT_EQ(hover->tooltip(), nullptr) << b.id;
    }
}

// Asks `window` to close (`close` returns once the window is done) while a run is held where it
// cannot return until the test lets it go (`held`: held() counts the runs held, letGo() lets
// them go on; a source's opening, as a run inside a stream's open time-out is held). Looks, the
// first time the close lets events flow, whether the window and the windows it owns are already
// off the screen while the run is still held; then lets the run go, so the close can end.
template <class Held>
::testing::AssertionResult leavesTheScreenWhileHeld(QWidget& window, Held& held, const std::function<void()>& close)
{
    if (held.held() == 0)
        return ::testing::AssertionFailure() << "no run is held before the close";
    std::optional<bool> heldWhenLooked;
    QStringList onScreen;
    QTimer look; // goes with this function, so it can fire only while the close runs
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, [&] {
        heldWhenLooked = held.held() > 0;
        if (window.isVisible())
            onScreen << QStringLiteral("the window");
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (child->isWindow() && child->isVisible())
                onScreen << QString::fromLatin1(child->metaObject()->className());
        }
        held.letGo();
    });
    look.start(0);
    close();
    held.letGo();
    if (!heldWhenLooked)
        return ::testing::AssertionFailure() << "the close returned without waiting for the held run";
    if (!*heldWhenLooked)
        return ::testing::AssertionFailure() << "the run was no longer held when the close let events flow";
    if (!onScreen.isEmpty())
        return ::testing::AssertionFailure() << "on the screen while the run was held: "
                                             << onScreen.join(QStringLiteral(", ")).toStdString();
    if (window.isVisible())
        return ::testing::AssertionFailure() << "the window is on the screen after the close";
    return ::testing::AssertionSuccess();
}

} // namespace widgets::testing

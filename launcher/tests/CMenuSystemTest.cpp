// The launcher bar: its picture, presses, drag, close and restore, splash and hover help.
#include "launcher/core/BarPosition.h"
#include "launcher/core/LauncherItems.h"
#include "launcher/tests/StubProgram.h"
#include "launcher/ui/CMenuSystem.h"
#include "platform/testing/PipeInPlace.h"
#include "platform/testing/Wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace {

using launcher::testing::markerLines;

// A bar over a temporary install folder of stub programs, with a profile of its own.
class LauncherBar : public ::testing::Test {
protected:
    // Builds "Program Files/Vorandel" inside a temporary root and stubs four programs there, so
    // the bar finds them in its install folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QString programFiles = m_root.filePath("Program Files");
        m_install = programFiles + "/Vorandel";
        ASSERT_TRUE(QDir().mkpath(m_install));
        // The launcher's second program folder is ProgramFiles plus "/Vorandel/" (checked in
        // ProgramStartTest), so this points it at the stubs; the variable stays set for the tests
        // that follow.
        qputenv("ProgramFiles", programFiles.toLocal8Bit());
        // Only these four get a stub: a press on any other item, such as the one at (70, 50),
        // finds no program.
        for (const char* name : {"Oskarda", "Fallowin", "Pelvane", "Confidence"})
            ASSERT_TRUE(launcher::testing::writeStubProgram(m_install, name));
    }

    // The long hover time keeps a rest from ending by its timer, so the hover test ends rests only
    // through restNow. The last argument is the splash time, long enough that the splash stays up
    // for the whole test. The starter records each file name before running it, so m_started lists
    // every start that reached the starter, in order.
    std::unique_ptr<CMenuSystem> makeBar(int hoverMs = 60000)
    {
        auto bar = std::make_unique<CMenuSystem>(
            profile(),
            [this](const QString& path) {
                m_started << QFileInfo(path).fileName();
                return launcher::RunProgram(path);
            },
            hoverMs, 60000);
        bar->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(bar.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
        // paintEvent sets the dot size to the 15 x 22 box; until the first paint, onCloseDot is
        // asked with an empty size and would judge the dot area by other bounds.
        bar->grab(); // the first paint measures the close dot
        return bar;
    }

    // A fresh store on the same name each call, so a read through it sees what the bar wrote
    // through its own.
    platform::ProfileStore profile() const { return platform::ProfileStore(QStringLiteral("LauncherBarTest")); }

    // True once the marker holds exactly one line and that line is "0 <current folder>": one
    // start, no arguments, in the test's working folder. The stub renames its marker into place,
    // so a read never sees half a line.
    bool startedOnce(const QString& name)
    {
        return platform::testing::waitUntil([&] { return markerLines(m_install, name).size() == 1; }, "the program's marker")
            && markerLines(m_install, name) == QStringList{"0 " + QDir::currentPath()};
    }

    QTemporaryDir m_root;
    QString m_install;
    // File names handed to the starter, one per start attempt, in order.
    QStringList m_started;
};

// The bar is filled black and icons are drawn over it with SourceOver, which leaves the
// premultiplied colour and makes alpha full. Example: (255, 0, 0, 128) premultiplies to (128, 0,
// 0, 128) and shows as (128, 0, 0, 255).
QRgb overBlack(QRgb icon)
{
    return qPremultiply(icon) | 0xFF000000u;
}

TEST_F(LauncherBar, PictureShowsIconsOverBlackDotTitleAndNearlyClearGaps)
{
    auto bar = makeBar();
    // Building the bar writes DataInMotion as a single zero byte.
    EXPECT_EQ(profile().readBinary("Vorandel", "DataInMotion"), QByteArray(1, '\0'));
    // The fixed size is kBarWidth x kBarHeight.
    EXPECT_EQ(bar->size(), QSize(90, 354));
    EXPECT_TRUE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(bar->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(bar->windowFlags().testFlag(Qt::Tool));

    // Premultiplied, like the image the bar paints, so its pixels can be compared with
    // overBlack's.
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), QSize(90, 354));
    // Item 4 is the one hit at (70, 100), started as Fallowin.
    const auto& item = launcher::launcherItem(4);
    const QImage icon = QImage(QString::fromLatin1(item.icon)).convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb expected = overBlack(icon.pixel(x, y));
            const QRgb actual = shown.pixel(item.drawn.topLeft() + QPoint(x, y));
            // An icon pixel that stays black over the fill is a gap: render gives each colourless
            // pixel alpha 1, so it is invisible yet still takes the mouse.
            if ((expected & 0x00FFFFFFu) == 0) {
                EXPECT_EQ(qAlpha(actual), 1) << x << "," << y;
            } else {
                ++painted;
                EXPECT_EQ(actual, expected) << x << "," << y;
            }
        }
    }
    EXPECT_GT(painted, 0);

    // (45, 150) lies on no item and (30, 50) is an unpainted pixel inside Oskarda's item; both are
    // gaps.
    EXPECT_EQ(qAlpha(shown.pixel(45, 150)), 1);
    EXPECT_EQ(qAlpha(shown.pixel(30, 50)), 1);
    // The dot's box runs from x 75 to 90 and y 10 to 32, so its centre (82.5, 21) falls on this
    // pixel, which the 12-pixel circle fills with solid red.
    EXPECT_EQ(shown.pixel(82, 21), qRgb(200, 0, 0));
    // Holds only after a paint, which makeBar made through grab.
    EXPECT_EQ(bar->dotSize(), QSize(15, 22));

    // The title "Vorandel" is drawn from (0, 10); it is white here because the surroundings count
    // as dark when no screen pixel can be sampled.
    bool whiteTitle = false;
    for (int y = 10; y < 30 && !whiteTitle; ++y)
        for (int x = 0; x < 70 && !whiteTitle; ++x)
            whiteTitle = shown.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(whiteTitle);
}

enum class Outcome { Start, Drag, Nothing, Quit };

// A press point and what it must cause; program is empty unless the outcome is Start.
struct PressCase {
    const char* name;
    QPoint point; // (-1, -1): a painted pixel of the title
    Outcome outcome;
    const char* program;
};

class LauncherBarPress : public LauncherBar, public ::testing::WithParamInterface<PressCase> {};

// Scans the title's area row by row, returning the first painted pixel, or (-1, -1) when none is
// painted.
QPoint titlePixel(const CMenuSystem& bar)
{
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < 70; ++x)
            if (bar.isPainted({x, y}))
                return {x, y};
    return {-1, -1};
}

TEST_P(LauncherBarPress, DoesWhatThePointSays)
{
    auto bar = makeBar();
    QSignalSpy quits(bar.get(), &CMenuSystem::quitRequested);
    QPoint point = GetParam().point;
    if (point == QPoint(-1, -1)) {
        point = titlePixel(*bar);
        ASSERT_NE(point, QPoint(-1, -1));
        // A painted pixel on no item and off the dot: mousePressEvent does nothing with it.
        ASSERT_EQ(launcher::HitTestMenuItem(point), 0);
    }
    const QPoint before = bar->pos();
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, point);
    // Only a press on an unpainted pixel outside every item begins a drag.
    EXPECT_EQ(bar->dragging(), GetParam().outcome == Outcome::Drag);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, point);
    EXPECT_FALSE(bar->dragging());
    // Press and release at the same point: even a drag moves nothing.
    EXPECT_EQ(bar->pos(), before);
    EXPECT_EQ(quits.count(), GetParam().outcome == Outcome::Quit ? 1 : 0);
    if (GetParam().outcome == Outcome::Start) {
        EXPECT_EQ(m_started, QStringList{GetParam().program});
        EXPECT_TRUE(startedOnce(GetParam().program));
    } else {
        EXPECT_TRUE(m_started.isEmpty());
    }
}

// A gap inside an item still starts it, since the press asks the hit test after the paint test.
// (73, 1) lies in the dot's area but above the painted circle, so it is a gap and drags. Names
// come from the name field, as gtest needs letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Points, LauncherBarPress,
    ::testing::Values(PressCase{"OskardaIcon", {20, 50}, Outcome::Start, "Oskarda"},
                      PressCase{"GapInOskardasItem", {30, 50}, Outcome::Start, "Oskarda"},
                      PressCase{"FallowinIcon", {70, 100}, Outcome::Start, "Fallowin"},
                      PressCase{"PelvaneTopRows", {20, 225}, Outcome::Start, "Pelvane"},
                      PressCase{"ConfidenceTopRows", {20, 266}, Outcome::Start, "Confidence"},
                      PressCase{"GapOutsideItems", {45, 150}, Outcome::Drag, ""},
                      PressCase{"TitlePixel", {-1, -1}, Outcome::Nothing, ""},
                      PressCase{"DotCentre", {82, 21}, Outcome::Quit, ""},
                      PressCase{"GapInTheDotArea", {73, 1}, Outcome::Drag, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherBar, ProgramsNotInstalledStartNothingAndTheBarGoesOn)
{
    auto bar = makeBar();
    // No stub exists for this item, so startItem finds no program and never calls the starter.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(70, 50)); // Quindle: no stub
    EXPECT_TRUE(m_started.isEmpty());
    // The failed start leaves the bar working: the next click starts normally.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(20, 50));
    EXPECT_EQ(m_started, QStringList{"Oskarda"});
}

TEST_F(LauncherBar, DoubleClickStartsOnceTwoClicksTwice)
{
    auto bar = makeBar();
    // Through the window, as the pointer's clicks arrive: press, release, then the second press
    // as a double click, and release.
    QTest::mouseDClick(bar->windowHandle(), Qt::LeftButton, {}, QPoint(20, 50));
    // The second press arrives as a double click, which mouseDoubleClickEvent ignores, so there is
    // one start.
    EXPECT_EQ(m_started, QStringList{"Oskarda"});
    EXPECT_TRUE(startedOnce("Oskarda"));

    // A 1000 ms delay before each click keeps the two apart, so neither is taken as a double
    // click.
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(70, 100), 1000);
    QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(70, 100), 1000);
    // Each separate click starts the program again.
    EXPECT_EQ(m_started, (QStringList{"Oskarda", "Fallowin", "Fallowin"}));

    // A double click on a gap begins no second drag.
    const QPoint before = bar->pos();
    // The first press begins a drag and its release ends it; the double click press then begins
    // none.
    QTest::mouseDClick(bar->windowHandle(), Qt::LeftButton, {}, QPoint(45, 150));
    EXPECT_FALSE(bar->dragging());
    EXPECT_EQ(bar->pos(), before);
}

TEST_F(LauncherBar, DragMovesByThePointerAndStopsOnRelease)
{
    auto bar = makeBar();
    const QPoint before = bar->pos();
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(45, 150));
    // The four-way cursor shows while dragging.
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(bar.get(), QPoint(45 + 37, 150 - 21));
    // The bar moves by the pointer's travel from the grab point: (82, 129) - (45, 150) = (37,
    // -21).
    EXPECT_EQ(bar->pos(), before + QPoint(37, -21));
    // Presses during the drag start nothing.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(20, 50));
    // mousePressEvent returns at once while m_dragging is set.
    EXPECT_TRUE(m_started.isEmpty());
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(45, 150));
    EXPECT_FALSE(bar->dragging());
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
    // With the drag ended, moves no longer shift the bar.
    QTest::mouseMove(bar.get(), QPoint(10, 200));
    EXPECT_EQ(bar->pos(), before + QPoint(37, -21));

    // A release without a press, and a leave, change nothing.
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(45, 150));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar.get(), &leave);
    EXPECT_FALSE(bar->dragging());
    EXPECT_EQ(bar->pos(), before + QPoint(37, -21));
}

TEST_F(LauncherBar, TheDotStoresThePlaceAndTheNextBarComesBackThere)
{
    QPoint left;
    {
        auto bar = makeBar();
        QSignalSpy quits(bar.get(), &CMenuSystem::quitRequested);
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(45, 150));
        QTest::mouseMove(bar.get(), QPoint(45 + 37, 150 - 21));
        // The drag ends here, so the position read next is the moved one.
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(45 + 37, 150 - 21));
        left = bar->pos();
        // A press on the dot stores the position before it emits quitRequested.
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, QPoint(82, 21));
        EXPECT_EQ(quits.count(), 1);
        const auto record = profile().readBinary("Vorandel", "ScreenPosition");
        ASSERT_TRUE(record.has_value());
        // The stored record is 44 bytes long and decodes back to the bar's position.
        EXPECT_EQ(record->size(), 44);
        EXPECT_EQ(launcher::decodeScreenPosition(*record), left);
    }
    // The first bar's destructor also stored its position; the new bar reads it back in its
    // constructor.
    auto next = makeBar();
    EXPECT_EQ(next->pos(), left);
}

TEST_F(LauncherBar, APlaceOffEveryScreenComesUpInsideTheScreen)
{
    platform::ProfileStore store = profile();
    // A place far off every screen; startPosition must move the bar within the primary screen's
    // available area.
    ASSERT_TRUE(launcher::storeScreenPosition(store, {5000, 5000}));
    auto bar = makeBar();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(bar->frameGeometry())) << bar->pos().x() << "," << bar->pos().y();
}

// The window a click at a point of the screen goes to, as the window system hands it out: the
// uppermost of `stack` (top first) that lies there and takes the mouse; a window flagged
// transparent for input lets the click through to the one beneath.
QWindow* windowTakingClickAt(const QList<QWidget*>& stack, const QPoint& global)
{
    // The stack lists the uppermost window first, so the first match is the one that takes the
    // click.
    for (QWidget* widget : stack) {
        QWindow* window = widget->windowHandle();
        if (window && window->isVisible() && window->geometry().contains(global)
            && !window->flags().testFlag(Qt::WindowTransparentForInput))
            return window;
    }
    return nullptr;
}

// Where the splash lies over the bar, a click on the logo stays with the logo and nothing
// starts, although the bar beneath holds an item at that very point.
TEST_F(LauncherBar, AClickOnTheSplashStartsNothing)
{
    auto bar = makeBar();
    // The splash time from makeBar is long, so the splash is still open here.
    QPointer<CDrawLogo> splash = bar->splash();
    ASSERT_FALSE(splash.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash, platform::testing::scaledMs(platform::testing::kDefaultWait)));
    std::optional<QPoint> onBoth;
    const QRect logo = splash->frameGeometry();
    // Looks for a pixel of the bar that lies on an item and inside the logo, in global
    // coordinates.
    for (int y = 0; y < bar->height() && !onBoth; ++y) {
        for (int x = 0; x < bar->width() && !onBoth; ++x) {
            if (launcher::HitTestMenuItem({x, y}) != 0 && logo.contains(bar->mapToGlobal(QPoint(x, y))))
                onBoth = bar->mapToGlobal(QPoint(x, y));
        }
    }
    ASSERT_TRUE(onBoth.has_value()) << "the splash covers no item of the bar";

    // The splash is shown after the bar, both above all other windows: it lies on top.
    QWindow* target = windowTakingClickAt({splash.data(), bar.get()}, *onBoth);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, splash->windowHandle());
    // The click is sent in the window's own coordinates.
    const QPoint local = *onBoth - target->position();
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    QTest::mouseDClick(target, Qt::LeftButton, {}, local);
    // Delivers anything the clicks queued before checking.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_started.isEmpty()) << m_started.join(",").toStdString();
    ASSERT_FALSE(splash.isNull());
    // The logo's mouse handlers only accept the events, so the clicks neither close nor hide it.
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(bar->dragging());
}

// A named pipe as the launcher's profile: the bar comes up in the middle of the screen as
// without a stored place, never opens the pipe, and cannot store its place there.
TEST_F(LauncherBar, AProfileThatIsNoRegularFileGivesTheMiddleAndStaysAsItIs)
{
    // Puts a named pipe where the profile file would be.
    platform::testing::PipeInPlace pipe(profile().filePath());
    ASSERT_TRUE(pipe.made());
    auto bar = makeBar();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred on the primary screen: half the bar's size is (45, 177), so a 1920 x 1080 screen at
    // the origin gives (915, 363).
    EXPECT_EQ(bar->pos(), QPoint(screen.x() + screen.width() / 2 - 45, screen.y() + screen.height() / 2 - 177));
    EXPECT_FALSE(bar->storePosition());
    bar.reset();
    // Neither building nor destroying the bar read the pipe, and it is still a pipe after the
    // destructor's store attempt.
    EXPECT_FALSE(pipe.openedForReading());
    EXPECT_TRUE(pipe.stillAPipe());
}

TEST_F(LauncherBar, TheSplashGoesAndTheLauncherKeepsRunning)
{
    // startLauncher turns quitting on the last window closed off; the setting is put back at the
    // end.
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    auto bar = startLauncher(profile());
    ASSERT_NE(bar->splash(), nullptr);
    EXPECT_TRUE(bar->splash()->isVisible());
    QPointer<CDrawLogo> splash = bar->splash();

    QEventLoop loop;
    // Runs inside the loop; closing deletes the splash (WA_DeleteOnClose), which clears the
    // QPointer.
    QTimer::singleShot(0, [&] { splash->expireNow(); });
    // The loop ends with 7 only by this timer; a quit of the application would end it with another
    // code first.
    QTimer::singleShot(platform::testing::scaledMs(std::chrono::milliseconds(200)), [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7); // not ended by the splash closing
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(bar->splash(), nullptr);
    EXPECT_TRUE(bar->isVisible());
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

TEST_F(LauncherBar, RestingShowsTheItemsNameAndCrossingAGapRemovesIt)
{
    auto bar = makeBar();
    auto& hover = bar->hover();
    QTest::mouseMove(bar.get(), QPoint(20, 50));
    // Ends the rest at once instead of waiting out the hover time.
    hover.tracker().restNow();
    ASSERT_NE(hover.tooltip(), nullptr);
    EXPECT_EQ(hover.tooltip()->text(), "Oskarda");
    // 78 is the tooltip width set in Oskarda's item entry.
    EXPECT_EQ(hover.tooltip()->width(), 78);

    // A zone is item * 2 plus 1 on a painted pixel: (20, 50) is zone 3 and (30, 50) zone 2, so the
    // move ends the rest and removes the tip.
    QTest::mouseMove(bar.get(), QPoint(30, 50)); // a gap of the same item
    EXPECT_EQ(hover.tooltip(), nullptr);
    hover.tracker().restNow();
    ASSERT_NE(hover.tooltip(), nullptr); // a new rest there shows it again
    EXPECT_EQ(hover.tooltip()->text(), "Oskarda");

    QTest::mouseMove(bar.get(), QPoint(70, 50));
    EXPECT_EQ(hover.tooltip(), nullptr);
    hover.tracker().restNow();
    ASSERT_NE(hover.tooltip(), nullptr);
    // The label set for the item at (70, 50) is "Create List", with width 52.
    EXPECT_EQ(hover.tooltip()->text(), "Create List");
    EXPECT_EQ(hover.tooltip()->width(), 52);

    // On no item the help lookup gives nothing, so even a rest shows no tip.
    QTest::mouseMove(bar.get(), QPoint(45, 150));
    EXPECT_EQ(hover.tooltip(), nullptr);
    hover.tracker().restNow();
    EXPECT_EQ(hover.tooltip(), nullptr);
}

} // namespace

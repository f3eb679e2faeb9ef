// A slot's statistics window: its texts, its disc, its place and the three ways to close it.
#include "multianalyzer/ui/CShowStats.h"

#include "platform/testing/Wait.h"
#include "widgets/tests/WidgetTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using nimbrel::SlotStats;
using nimbrel::SlotStatsTable;

namespace {

// Each count has a different value, so a text found at the wrong place would not match by
// accident.
SlotStats sampleRecord()
{
    SlotStats r;
    r.slot = 3;
    r.windowOpen = true;
    r.name = QStringLiteral("/cascades/face.xml");
    r.colour = nimbrel::colorRef(18, 158, 8);
    r.position = QPoint(120, 140);
    r.high = 12;
    r.medium = 7;
    r.low = 3;
    r.total = 22;
    r.frames = 345;
    r.mean = -0.12345;
    return r;
}

QString textAt(const std::vector<StatsText>& texts, QPoint at)
{
    for (const StatsText& t : texts)
        if (t.topLeft == at)
            return t.text;
    return QStringLiteral("<none>");
}

// Deferred deletions run now, so a window that closed itself with deleteLater is gone before its
// QPointer is checked.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

TEST(StatsTexts, LabelsCountsAndMeanAtTheirPlaces)
{
    const std::vector<StatsText> texts = statsTexts(sampleRecord());
    const struct {
        QPoint at;
        const char* text;
        int points;
    } expected[] = {
        {{60, 15}, "Number of Frames Processed ", 10},
        {{60, 32}, "345", 10},
        {{10, 60}, "Confidence, Number of Hits", 12},
        {{25, 80}, "High", 12},
        {{25, 100}, "Medium", 12},
        {{25, 120}, "Low", 12},
        {{25, 140}, "Total", 12},
        {{25, 160}, "Average Confidence", 12},
        {{150, 80}, ":", 12},
        {{150, 160}, ":", 12},
        {{160, 80}, "12", 12},
        {{160, 100}, "7", 12},
        {{160, 120}, "3", 12},
        {{160, 140}, "22", 12},
        {{160, 160}, "-0.12345", 12},
    };
    // Only 15 of the 18 texts are pinned by place below.
    EXPECT_EQ(texts.size(), 18u);
    for (const auto& e : expected) {
        EXPECT_EQ(textAt(texts, e.at), e.text) << e.at.x() << "," << e.at.y();
        // The font size is checked on every text at that place, not just the first match.
        for (const StatsText& t : texts) {
            if (t.topLeft == e.at) {
                EXPECT_EQ(t.points, e.points) << e.text;
            }
        }
    }

    // The mean is printed with five decimals: 0.5 becomes 0.50000.
    SlotStats half = sampleRecord();
    half.mean = 0.5;
    EXPECT_EQ(textAt(statsTexts(half), QPoint(160, 160)), "0.50000");
}

class ShowStatsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every slot starts reset and open, so closing the window can show that only slot 3's flag
        // is cleared.
        for (int slot = 0; slot < nimbrel::kSlotCount; ++slot) {
            table.reset(slot);
            table.setWindowOpen(slot, true);
        }
        // The QPointer becomes null if the window deletes itself, which is how the close tests
        // detect it.
        window = new CShowStats(sampleRecord(), table, &owner);
        window->show();
        // The test waits until the window is exposed, so its geometry and grabbed pixels are real.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    }
    // Deleting through a null QPointer does nothing, which covers the tests where the window has
    // already closed itself.
    void TearDown() override { delete window.data(); }

    void expectClosedForSlot3()
    {
        flushDeletes();
        EXPECT_TRUE(window.isNull());
        for (int slot = 0; slot < nimbrel::kSlotCount; ++slot)
            EXPECT_EQ(table.windowOpen(slot), slot != 3) << slot;
    }

    SlotStatsTable table;
    QWidget owner;
    QPointer<CShowStats> window;
};

TEST_F(ShowStatsWindow, TitlePlaceSizeAndDisc)
{
    EXPECT_EQ(window->windowTitle(), "/cascades/face.xml");
    // frameGeometry is used, so the stored position places the outer frame, not the client area.
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(120, 140));
    EXPECT_EQ(window->size(), QSize(293, 208));
    auto* ok = window->findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(216, 176, 75, 22));

    const QImage image = grabImage(*window);
    // Pixel (30, 30) lies inside the disc, filled with the record's colour; (10, 30) lies on its
    // outline.
    EXPECT_EQ(image.pixel(30, 30), qRgb(18, 158, 8));
    EXPECT_TRUE(isDark(image.pixel(10, 30))); // the disc's black outline

    // Every label ends before its colon (the longest is narrowed where the font runs wide).
    for (int y = 80; y < 180; ++y)
        for (int x = 146; x < 150; ++x)
            EXPECT_FALSE(isDark(image.pixel(x, y))) << x << "," << y;
    // This counts dark pixels in the last label's band, so narrowing the label must not erase it.
    int labelInk = 0;
    for (int y = 160; y < 178; ++y)
        for (int x = 25; x < 146; ++x)
            labelInk += isDark(image.pixel(x, y));
    EXPECT_GT(labelInk, 50); // "Average Confidence" is there
}

TEST_F(ShowStatsWindow, UpdateStatsShowsTheNewFigures)
{
    SlotStats fresh = sampleRecord();
    fresh.total = 23;
    fresh.colour = nimbrel::colorRef(158, 27, 8);
    // After UpdateStats, both the stored record and the painted disc must show the new values.
    window->UpdateStats(fresh);
    EXPECT_EQ(window->record().total, 23);
    const QImage image = grabImage(*window);
    EXPECT_EQ(image.pixel(30, 30), qRgb(158, 27, 8));
}

TEST_F(ShowStatsWindow, OkClosesAndClearsOnlyItsSlot)
{
    window->findChild<QPushButton*>("1")->click();
    expectClosedForSlot3();
}

TEST_F(ShowStatsWindow, EscClosesAndClearsOnlyItsSlot)
{
    // Esc must have the same effect as OK.
    QTest::keyClick(window.data(), Qt::Key_Escape);
    expectClosedForSlot3();
}

TEST_F(ShowStatsWindow, CloseBoxClosesAndClearsOnlyItsSlot)
{
    // close() returning true means the close was accepted.
    EXPECT_TRUE(window->close());
    expectClosedForSlot3();
}

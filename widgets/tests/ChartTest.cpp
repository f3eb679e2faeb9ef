/*
 * Tests three drawn widgets through grabbed images and their query members: the progress bar's
 * timed growth and clearing, the legend's palette markers and layout, and the padded measuring and
 * drawing of text. The progress bar fixture places a 200 by 12 bar in a shown 300 by 40 parent.
 * settled() finishes any growth before it grabs, so those checks never wait on the timer.
 */
#include "platform/testing/Wait.h"
#include "widgets/CLegend.h"
#include "widgets/CProgressBar.h"
#include "widgets/GdiPlusText.h"
#include "widgets/Palette.h"

#include "WidgetTestSupport.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>

using namespace rtChartFramework;

namespace {

constexpr QRgb kGreenPixel = 0xFF00C400;
constexpr QRgb kWhitePixel = 0xFFFFFFFF;

// Returns true only when every pixel is opaque white; an empty image also passes.
bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhitePixel)
                return false;
    return true;
}

class ProgressBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.resize(300, 40);
        m_bar = new CProgressBar(platform::WinRect{0, 0, 200, 12}, &m_parent);
        m_parent.show();
    }
    QImage settled()
    {
        m_bar->finishAnimation();
        return grabImage(*m_bar);
    }

    QWidget m_parent;
    CProgressBar* m_bar = nullptr;
};

} // namespace

TEST_F(ProgressBar, IsAWhiteChildWithItsId)
{
    EXPECT_EQ(m_bar->objectName(), "1025");
    EXPECT_EQ(m_bar->geometry(), QRect(0, 0, 200, 12));
    EXPECT_EQ(m_bar->SetValue(0), 0);
    EXPECT_EQ(m_bar->drawn(), 0);
    EXPECT_TRUE(allWhite(grabImage(*m_bar)));
}

TEST_F(ProgressBar, GrowsOnATimerToARoundedGreenBar)
{
    EXPECT_EQ(m_bar->SetValue(60), 60);
    EXPECT_EQ(m_bar->drawn(), 60);
    EXPECT_TRUE(m_bar->animating());
    // The growth has only just begun here, so the shown extent is still short of the 59 it settles
    // at.
    EXPECT_LT(m_bar->shownExtent(), 59);
    ASSERT_TRUE(platform::testing::waitUntil([&] { return !m_bar->animating(); }, "the growth ends"));
    EXPECT_EQ(m_bar->shownExtent(), 59);

    const QImage image = grabImage(*m_bar);
    EXPECT_EQ(image.pixel(5, 5), kGreenPixel);
    // x = 67 and x = 71 lie on either side of the bar's rounded right end, and the loop below
    // checks that the bottom row y = 11 stays white.
    EXPECT_EQ(image.pixel(67, 5), kGreenPixel);
    EXPECT_EQ(image.pixel(71, 5), kWhitePixel);
    for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, 11), kWhitePixel) << x;

    // A repaint draws the same picture (a covered bar comes back).
    m_bar->repaint();
    EXPECT_EQ(grabImage(*m_bar), image);
}

TEST_F(ProgressBar, ThePictureOnlyGrowsUntilCleared)
{
    m_bar->SetValue(60);
    const QImage sixty = settled();
    // 30 is below 60, so drawn() follows the new value while the picture stays the 60 one.
    m_bar->SetValue(30);
    EXPECT_EQ(m_bar->drawn(), 30);
    EXPECT_EQ(settled(), sixty);
    m_bar->SetValue(40);
    EXPECT_EQ(settled(), sixty);

    // Only 0 clears the picture; after that, a smaller value than before grows afresh.
    m_bar->SetValue(0);
    EXPECT_TRUE(allWhite(settled()));
    m_bar->SetValue(40);
    const QImage forty = settled();
    // Value 40 settles at extent 39, just as 60 settled at 59.
    EXPECT_EQ(m_bar->shownExtent(), 39);
    EXPECT_EQ(forty.pixel(47, 5), kGreenPixel);
    EXPECT_EQ(forty.pixel(51, 5), kWhitePixel);

    // A negative value clears like 0.
    EXPECT_EQ(m_bar->SetValue(-7), -7);
    EXPECT_TRUE(allWhite(settled()));
    EXPECT_EQ(m_bar->drawn(), 0);
}

TEST_F(ProgressBar, ANewValueFirstCompletesThePendingSteps)
{
    m_bar->SetValue(60);
    m_bar->SetValue(30); // the 60 steps are finished, not dropped
    EXPECT_FALSE(m_bar->animating());
    EXPECT_EQ(m_bar->shownExtent(), 59);
    // A single step draws width 2.
    m_bar->SetValue(0);
    m_bar->SetValue(1);
    m_bar->finishAnimation();
    EXPECT_EQ(m_bar->shownExtent(), 2);
}

TEST_F(ProgressBar, HugeValuesEndAtTheRightEdge)
{
    EXPECT_EQ(m_bar->SetValue(INT_MAX), INT_MAX);
    // One step a millisecond would take weeks; the growth ends at the right edge instead.
    ASSERT_TRUE(platform::testing::waitUntil([&] { return !m_bar->animating(); }, "the growth ends at the edge",
                                             std::chrono::seconds(3)));
    const QImage image = grabImage(*m_bar);
    // x = 195 lies close to the bar's right edge at 200, so the growth reached that edge.
    EXPECT_EQ(image.pixel(195, 5), kGreenPixel);
    // Setting the same huge value again starts no new growth.
    EXPECT_EQ(m_bar->SetValue(INT_MAX), INT_MAX);
    EXPECT_FALSE(m_bar->animating());

    // The rectangle is 21 - 20 = 1 pixel high.
    CProgressBar flat(platform::WinRect{0, 20, 50, 21}, &m_parent); // no room for a bar
    flat.SetValue(30);
    flat.finishAnimation();
    EXPECT_TRUE(allWhite(grabImage(flat)));
}

TEST(Legend, VerticalEntriesWithPaletteMarkersAndTexts)
{
    QWidget parent;
    parent.resize(200, 100);
    CLegend legend(platform::WinRect{0, 0, 120, 40}, {"A", "B"}, &parent);
    parent.show();
    // The first legend is named 1026, and a second one under the same parent is named 1026-2, as
    // checked below.
    EXPECT_EQ(legend.objectName(), "1026");
    const QImage image = grabImage(legend);
    EXPECT_EQ(image.pixel(5, 5), kSeriesPalette[0]);
    EXPECT_EQ(image.pixel(5, 22), kSeriesPalette[1]);
    // Rows 0 and 17 are the tops of the two entries, which are 17 apart like the layout's vertical
    // step; a dark pixel in either text area shows that a text was drawn.
    for (int row : {0, 17}) {
        bool dark = false;
        for (int y = row; y < row + 12; ++y)
            for (int x = 11; x < 60; ++x)
                dark = dark || isDark(image.pixel(x, y));
        EXPECT_TRUE(dark) << "row " << row;
    }
    // Nothing beyond the two entries.
    for (int x = 11; x < 120; ++x)
        ASSERT_EQ(image.pixel(x, 38), kWhitePixel);

    CLegend one(platform::WinRect{0, 50, 120, 90}, {"Only"}, &parent);
    EXPECT_EQ(one.objectName(), "1026-2");
    const QImage single = grabImage(one);
    EXPECT_EQ(single.pixel(5, 5), kSeriesPalette[0]);
    // With one entry, the place of a second marker stays white.
    EXPECT_EQ(single.pixel(5, 22), kWhitePixel);
}

TEST(Legend, LayoutPlacesEntriesDownOrAcross)
{
    // Down the widget the widths do not move anything: each marker is 17 below the last one, and
    // its text is 10 to the right and 1 above.
    const std::vector<LegendPlace> down = legendLayout(CLegend::kVertical, {40.5, 12.0, 9.0});
    ASSERT_EQ(down.size(), 3u);
    EXPECT_EQ(down[1].marker, QPointF(0, 17));
    EXPECT_EQ(down[2].marker, QPointF(0, 34));
    EXPECT_EQ(down[2].text, QPointF(10, 33));

    // Across: each entry advances by its whole text width + 14.
    const std::vector<LegendPlace> across = legendLayout(0, {20.7, 31.2, 5.0});
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[0].marker, QPointF(0, 0));
    EXPECT_EQ(across[0].text, QPointF(8, -2));
    // 20.7 truncates to 20, so the second marker is at 0 + 20 + 14 = 34; the third is at 34 + 31 +
    // 14 = 79. Each text stands 8 to the right of its marker and 2 above it.
    EXPECT_EQ(across[1].marker, QPointF(34, 0));
    EXPECT_EQ(across[1].text, QPointF(42, -2));
    EXPECT_EQ(across[2].marker, QPointF(79, 0));
}

TEST(GdiPlusText, MeasuresWithPaddingAndDrawsFromTheLineTop)
{
    QFont font("Segoe UI");
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    const QSizeF size = MeasureString(font, "0.15");
    // The measured width is the font's advance plus 4, and the height is the line spacing, not the
    // ink height.
    EXPECT_DOUBLE_EQ(size.width(), metrics.horizontalAdvance("0.15") + 4.0);
    EXPECT_DOUBLE_EQ(size.height(), metrics.lineSpacing());

    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    DrawString(painter, "|", QPointF(20, 5));
    painter.end();
    const QPoint ink = inkTopLeft(image);
    const int left = ink.x(), top = ink.y();
    // The bar glyph starts 1/6 em (2 px) right of the point plus its own bearing, and its
    // ink begins within the line's ascent below the point.
    EXPECT_GE(left, 22);
    EXPECT_LE(left, 25);
    EXPECT_GE(top, 5);
    EXPECT_LE(top, 5 + metrics.ascent());
}

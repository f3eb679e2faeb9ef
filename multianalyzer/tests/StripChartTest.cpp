// The strip chart on its backing image: the worked case, scrolling, clamps, colours, reset,
// and two threads at once.
#include "multianalyzer/ui/CHorizontalScrollChart.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using nimbrel::colorRef;

namespace {

// The worked case: x 100, width 300, height 34, values 0.0 to 2.5 (17 pixels per 1.25).
constexpr int kX = 100, kY = 50, kWidth = 300, kHeight = 34;
const nimbrel::ColorRef kPurple = colorRef(122, 96, 198);
const nimbrel::ColorRef kRed = colorRef(158, 27, 8);

// How much of the colour a pixel over white holds: 1 for the colour itself, 0 for white.
double share(QRgb pixel, nimbrel::ColorRef colour)
{
    const int channels[3][2] = {{qRed(pixel), nimbrel::redOf(colour)},
                                {qGreen(pixel), nimbrel::greenOf(colour)},
                                {qBlue(pixel), nimbrel::blueOf(colour)}};
    double sum = 0;
    int counted = 0;
    for (const auto& c : channels) {
        if (c[1] > 200)
            continue; // a channel near white says little
        sum += double(255 - c[0]) / double(255 - c[1]);
        ++counted;
    }
    return counted ? sum / counted : 0;
}

// Within a few steps of the colour in every channel.
bool near(QRgb pixel, nimbrel::ColorRef colour)
{
    return std::abs(qRed(pixel) - nimbrel::redOf(colour)) <= 24 && std::abs(qGreen(pixel) - nimbrel::greenOf(colour)) <= 24
           && std::abs(qBlue(pixel) - nimbrel::blueOf(colour)) <= 24;
}

class StripChart : public ::testing::Test {
protected:
    StripChart() : chart(QRect(kX, kY, kWidth, kHeight), 0.0f, 2.5f, kPurple, [this] { ++changes; }) {}
    void SetUp() override { chart.Reset(kPurple); }

    // The pixel at a window point.
    QRgb at(int x, int y) const
    {
        const QImage image = chart.image();
        const QPoint p = QPoint(x, y) - chart.imageRect().topLeft();
        return image.pixel(p);
    }
    // The dot of a value drawn at window point (x, y) is the colour at its centre.
    void expectDot(int x, int y, nimbrel::ColorRef colour, const char* what) const
    {
        EXPECT_TRUE(near(at(x, y), colour)) << what << " at " << x << "," << y << ": " << std::hex << at(x, y);
    }
    void expectWhite(int x, int y, const char* what) const
    {
        EXPECT_EQ(at(x, y), qRgb(255, 255, 255)) << what << " at " << x << "," << y;
    }

    std::atomic<int> changes{0};
    CHorizontalScrollChart chart;
};

} // namespace

TEST(StripChartGeometry, ImageCoversTheWhiteAreaAndTheScrollRectangle)
{
    CHorizontalScrollChart chart(QRect(660, 21, 290, 30), 0.0f, 2.5f, kPurple);
    EXPECT_EQ(chart.imageRect(), QRect(658, 19, 306, 36));
    EXPECT_FALSE(chart.wasReset());
    CHorizontalScrollChart worked(QRect(kX, kY, kWidth, kHeight), 0.0f, 2.5f, kPurple);
    EXPECT_EQ(worked.imageRect(), QRect(98, 48, 316, 40));
}

TEST_F(StripChart, FirstValueDrawsTheLineFromTheBaseAndItsDot)
{
    const int before = changes;
    chart.AddValue(1.25);
    EXPECT_GT(changes, before);
    expectDot(111, kY + 17, kPurple, "dot");
    // The 4 x 4 dot: its neighbours within it, white beyond it.
    expectDot(110, kY + 16, kPurple, "dot");
    expectWhite(115, kY + 17, "right of the dot");
    // The line from (101, y + 33) to (111, y + 17): every column between holds it at its height.
    for (int x = 102; x <= 109; ++x) {
        const double lineY = kY + 33 - (x - 101) * 16.0 / 10.0;
        double best = 0;
        for (int y = int(std::floor(lineY)) - 1; y <= int(std::ceil(lineY)) + 1; ++y)
            best = std::max(best, share(at(x, y), kPurple));
        EXPECT_GT(best, 0.45) << "line at x " << x;
    }
    expectWhite(106, kY + 5, "above the line");
}

TEST_F(StripChart, BordersAndBaseLineSpanTheScrollRectangle)
{
    chart.AddValue(1.0);
    for (int x = kX + 1; x <= kX + kWidth + 13; ++x) {
        for (int t : {kY, kY - 1, kY - 2})
            ASSERT_EQ(at(x, t), CHorizontalScrollChart::kBorderColour) << x << "," << t;
        ASSERT_EQ(at(x, kY + kHeight), CHorizontalScrollChart::kBaseColour) << x;
    }
    // The white fill left of the scroll rectangle and the row below the base line.
    expectWhite(kX - 2, kY + 10, "fill");
    expectWhite(kX + 50, kY + kHeight + 2, "below the base line");
}

TEST_F(StripChart, TheThirtiethValueIsTheFirstToScroll)
{
    for (int i = 1; i <= 28; ++i)
        chart.AddValue(1.25);
    chart.AddValue(2.0); // the 29th, at x 391, y + 6.8
    expectDot(391, kY + 6, kPurple, "29th before the scroll");
    expectWhite(401, kY + 27, "where the 30th goes");

    chart.AddValue(0.5); // the 30th, drawn at x 401 (>= 399) and scrolled to 391
    expectDot(391, kY + 27, kPurple, "30th after the scroll");
    expectDot(381, kY + 6, kPurple, "29th moved left");
    expectWhite(401, kY + 27, "the uncovered strip");
    expectWhite(412, kY + 20, "the uncovered strip");

    chart.AddValue(2.0); // every later value lands at 391 too
    expectDot(391, kY + 6, kPurple, "31st");
    expectDot(381, kY + 27, kPurple, "30th moved left");
    expectDot(371, kY + 6, kPurple, "29th moved left twice");
}

TEST_F(StripChart, ValuesOutsideTheRangeLieOnItsEnds)
{
    const struct {
        double value;
        int dotRow; // a row of the dot that no border or base line covers
    } cases[] = {
        {-1.0, kY + kHeight - 1},
        {-std::numeric_limits<double>::infinity(), kY + kHeight - 1},
        {std::numeric_limits<double>::quiet_NaN(), kY + kHeight - 1},
        {3.0, kY + 1},
        {std::numeric_limits<double>::infinity(), kY + 1},
    };
    for (const auto& c : cases) {
        chart.Reset(kPurple);
        chart.AddValue(c.value);
        expectDot(111, c.dotRow, kPurple, "clamped dot");
        EXPECT_EQ(at(111, kY + kHeight), CHorizontalScrollChart::kBaseColour);
    }
}

TEST_F(StripChart, SetColorChangesOnlyWhatIsDrawnAfterIt)
{
    chart.AddValue(1.25);
    chart.AddValue(1.25);
    chart.SetColor(kRed);
    chart.AddValue(1.25);
    // Row y + 16 holds the dots but not the level lines joining them (row y + 17).
    expectDot(111, kY + 16, kPurple, "first");
    expectDot(120, kY + 16, kPurple, "second");
    expectDot(131, kY + 16, kRed, "third");
    expectDot(126, kY + 17, kRed, "the line to the third");
    expectDot(116, kY + 17, kPurple, "the line to the second");
}

TEST_F(StripChart, ResetGivesAWhiteChartStartingAtTheLeft)
{
    for (int i = 0; i < 40; ++i)
        chart.AddValue(1.25);
    chart.Reset(kRed);
    const QImage image = chart.image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    chart.AddValue(1.25);
    expectDot(111, kY + 17, kRed, "first after the reset");
    expectWhite(121, kY + 17, "nothing beyond it");
}

TEST_F(StripChart, PaintsAtItsPlaceOnlyOnceReset)
{
    CHorizontalScrollChart fresh(QRect(kX, kY, kWidth, kHeight), 0.0f, 2.5f, kPurple);
    QImage window(500, 120, QImage::Format_RGB32);
    window.fill(Qt::black);
    {
        QPainter p(&window);
        fresh.paint(p);
    }
    EXPECT_EQ(window.pixel(200, 60), qRgb(0, 0, 0));
    chart.AddValue(1.25);
    {
        QPainter p(&window);
        chart.paint(p);
    }
    EXPECT_EQ(window.pixel(98, 60), qRgb(255, 255, 255));
    EXPECT_EQ(window.pixel(150, 48), CHorizontalScrollChart::kBorderColour);
    EXPECT_EQ(window.pixel(200, 60), qRgb(255, 255, 255));
    EXPECT_TRUE(near(window.pixel(111, kY + 17), kPurple));
    EXPECT_EQ(window.pixel(97, 60), qRgb(0, 0, 0));
}

TEST_F(StripChart, ValuesFromOneThreadWhileColoursChangeOnAnother)
{
    // The window thread sets colour 1, 2, 3, ... (the palette's colours in turn) as fast as it
    // can; the run's thread adds values meanwhile. A value's dot must have the colour current
    // when the value was added: one set at or after the last SetColor that had returned before
    // AddValue began, and at or before the last one begun before AddValue returned.
    const nimbrel::ColorRef palette[] = {kPurple, kRed, colorRef(20, 150, 40), colorRef(30, 60, 220), colorRef(230, 150, 10),
                                         colorRef(20, 170, 190)};
    constexpr int kColours = int(std::size(palette));
    std::atomic<int> begun{0}, returned{0};
    struct Dot {
        int returnedBefore, begunAfter;
        QRgb pixel;
    };
    std::vector<Dot> dots;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; i < 2000; ++i) {
            const double value = 0.75 + (i % 10) / 10.0; // rows clear of the border and base line
            const int before = returned.load();
            chart.AddValue(value);
            const int after = begun.load();
            // Only this thread adds values, so the newest dot stays as drawn until the next one.
            const int x = i < 29 ? 111 + 10 * i : 391;
            const int y = int(float(kY + kHeight) - float(value) / (2.5f / float(kHeight)));
            dots.push_back({before, after, at(x, y)});
        }
        done = true;
    });
    int flips = 0;
    while (!done.load()) {
        ++flips;
        begun = flips;
        chart.SetColor(palette[flips % kColours]);
        returned = flips;
        chart.image(); // the painting thread reads meanwhile
    }
    feeder.join();
    EXPECT_GT(flips, 1);
    ASSERT_EQ(dots.size(), 2000u);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const Dot& dot = dots[i];
        bool allowed = false;
        for (int k = dot.returnedBefore; k <= dot.begunAfter && k < dot.returnedBefore + kColours && !allowed; ++k)
            allowed = near(dot.pixel, palette[k % kColours]);
        ASSERT_TRUE(allowed) << "dot " << i << " is " << std::hex << dot.pixel << std::dec << ", set between colours "
                             << dot.returnedBefore << " and " << dot.begunAfter;
    }
    chart.SetColor(kRed);
    chart.AddValue(1.25);
    expectDot(391, kY + 17, kRed, "newest after the race");
}

// The performance window: its two gauges, a reading from fixture files, its labels.
#include "multianalyzer/ui/CPerformance.h"
#include "widgets/CMeterChart.h"
#include "platform/SystemLoad.h"
#include "platform/TextDraw.h"
#include "platform/testing/Wait.h"
#include "widgets/tests/WidgetTestSupport.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using nimbrel::CPerformance;
using nimbrel::SystemLoadMeasurement;
using rtChartFramework::CMeterChart;

// ASSERT_TRUE in a void helper returns only from the helper, so a failed open ends the test
// without a file to read. The QFile closes when it leaves scope, so the text is on disk before the
// caller reads it.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Each test gets its own temporary folder holding a stat file and a meminfo file. The measurement
// reads these in place of the machine's own.
class PerformanceWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Since the (0, 0) start: idle 750 000 of 1 000 000 ticks, a quarter busy.
        writeFile(statPath(), "cpu  100000 0 150000 700000 50000 0 0 0 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\n");
        // Memory load is (16000000 - 5920000) / 16000000 = 63 %, the gauge value expected below.
        // Counting MemFree instead would give 93.75 %.
        writeFile(meminfoPath(), "MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
                                 "MemAvailable:    5920000 kB\n");
    }
    QString statPath() const { return folder.filePath("stat"); }
    QString meminfoPath() const { return folder.filePath("meminfo"); }

    QTemporaryDir folder;
};

TEST_F(PerformanceWindow, HasTwoPercentGaugesAtTheirRectangles)
{
    SystemLoadMeasurement measurement(statPath().toStdString(), meminfoPath().toStdString());
    CPerformance window(measurement, nullptr);
    EXPECT_EQ(window.windowTitle(), "Performance");
    EXPECT_EQ(window.size(), QSize(410, 179)); // 273 x 110 dialog units
    auto* processor = window.findChild<CMeterChart*>("1029");
    auto* memory = window.findChild<CMeterChart*>("1029-2");
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(processor, window.processorGauge());
    EXPECT_EQ(memory, window.memoryGauge());
    EXPECT_EQ(processor->geometry(), QRect(10, 1, 190, 146));
    EXPECT_EQ(memory->geometry(), QRect(210, 1, 190, 146));
    EXPECT_EQ(processor->scale().maximum, 100);
}

TEST_F(PerformanceWindow, ATickPutsTheReadLoadsOnTheGauges)
{
    SystemLoadMeasurement measurement(statPath().toStdString(), meminfoPath().toStdString());
    CPerformance window(measurement, nullptr);
    // OnTimer is called directly, without showing the window, so the single reading is measured
    // from the (0, 0) start: 25 % processor, 63 % memory.
    window.OnTimer();
    EXPECT_EQ(window.processorGauge()->value(), 25.0);
    EXPECT_EQ(window.memoryGauge()->value(), 63.0);
}

// The measurement outlives the first window and keeps its last reading. The second window's first
// tick therefore differs from the first window's tick, not from zero. From zero it would give
// 250900 busy of 1001000, about 25 %.
TEST_F(PerformanceWindow, MeasurementCarriesOverToTheNextWindow)
{
    SystemLoadMeasurement measurement(statPath().toStdString(), meminfoPath().toStdString());
    {
        CPerformance first(measurement, nullptr);
        first.OnTimer();
    }
    // Another 1000 ticks, of which 100 idle: 90 % busy since the first window's reading.
    writeFile(statPath(), "cpu  100500 0 150400 700100 50000 0 0 0 0 0\n");
    CPerformance second(measurement, nullptr);
    second.OnTimer();
    EXPECT_EQ(second.processorGauge()->value(), 90.0);
}

TEST_F(PerformanceWindow, UnreadableFilesGiveMinusOneHundredAndZero)
{
    // Both paths name the same file, which is never created, so neither reading can succeed.
    SystemLoadMeasurement measurement(folder.filePath("none").toStdString(), folder.filePath("none").toStdString());
    CPerformance window(measurement, nullptr);
    window.OnTimer();
    EXPECT_EQ(window.processorGauge()->value(), -100.0); // the gauge draws it at 0
    EXPECT_EQ(window.memoryGauge()->value(), 0.0);
}

// The timer follows visibility. Hiding by Esc and by the close box both stop it, and showing again
// restarts it.
TEST_F(PerformanceWindow, TimerRunsWhileShownAndRestsWhileHidden)
{
    SystemLoadMeasurement measurement(statPath().toStdString(), meminfoPath().toStdString());
    CPerformance window(measurement, nullptr);
    EXPECT_FALSE(window.ticking());
    window.show();
    EXPECT_TRUE(window.ticking());
    window.reject(); // Esc
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.ticking());
    window.show();
    window.close(); // the close box
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.ticking());
}

TEST_F(PerformanceWindow, LabelsAreDrawnBelowTheGauges)
{
    SystemLoadMeasurement measurement(statPath().toStdString(), meminfoPath().toStdString());
    CPerformance window(measurement, nullptr);
    window.show();
    const QImage image = grabImage(window);
    // Below the gauges (y 147 on) the two labels leave dark pixels in their boxes.
    auto darkIn = [&](const QRect& box) {
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += isDark(image.pixel(x, y));
        return dark;
    };
    // Each box starts at its gauge's left edge (10 and 210), just below the gauges' bottom at y
    // 146.
    EXPECT_GT(darkIn(QRect(10, 147, 80, 20)), 20);
    EXPECT_GT(darkIn(QRect(210, 147, 120, 20)), 20);
    // This box lies between the end of the first label's box (x 89) and the memory gauge's column,
    // under the processor gauge.
    EXPECT_EQ(darkIn(QRect(130, 150, 60, 25)), 0) << "nothing between the labels";
}

// The ink of a label drawn alone on white, as the window draws it, in an image of the window's
// size: what the window must show of it in full.
QImage labelAlone(const QSize& size, const QRect& rect, const QString& text)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(platform::pointFont(QStringLiteral("Segoe UI"), 16));
    painter.setPen(Qt::black);
    platform::drawTextTopLeft(painter, rect.topLeft(), text);
    return image;
}

// The bounds are inclusive, matching QRect's bottom() and right().
int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += isDark(image.pixel(x, y));
    return dark;
}

TEST_F(PerformanceWindow, TheLabelsShowWholeBelowTheirGaugesAndInsideTheWindow)
{
    SystemLoadMeasurement measurement(statPath().toStdString(), meminfoPath().toStdString());
    CPerformance window(measurement, nullptr);
    window.show();
    const QImage image = grabImage(window);
    const struct {
        const char* text;
        QRect rect;
    } labels[] = {{"CPU %", window.processorLabelRect()}, {"Memory %", window.memoryLabelRect()}};
    for (const auto& label : labels) {
        SCOPED_TRACE(label.text);
        EXPECT_TRUE(window.rect().contains(label.rect)) << "inside the window";
        EXPECT_FALSE(label.rect.intersects(window.processorGauge()->geometry())) << "clear of the CPU gauge";
        EXPECT_FALSE(label.rect.intersects(window.memoryGauge()->geometry())) << "clear of the memory gauge";
        // Every pixel of the text's ink is on the screen: none is hidden under a gauge or
        // beyond the window's edge.
        const QImage alone = labelAlone(window.size(), label.rect, QString::fromLatin1(label.text));
        // The total ink over the whole image is the reference. Fewer than 40 dark pixels would
        // mean the text barely drew.
        const int ink = darkPixels(alone, alone.rect());
        ASSERT_GT(ink, 40);
        // Equality means no ink spills past the rectangle the window reports.
        EXPECT_EQ(darkPixels(alone, label.rect), ink) << "the rectangle holds the whole text";
        // The tolerance is 2 % of the ink, for example 10 pixels out of 500. A label partly
        // covered by a gauge or clipped at the edge would lose far more.
        EXPECT_NEAR(darkPixels(image, label.rect), ink, ink / 50);
    }
    EXPECT_EQ(window.processorLabelRect().left(), 10);
    EXPECT_EQ(window.memoryLabelRect().left(), 210);
}

TEST(SystemLoadOnThisMachine, TwoReadingsGiveLoadsWithinTheScale)
{
    // This runs on the real system, so only the ranges are checked, not exact loads.
    SystemLoadMeasurement measurement;
    // The first reading only sets the starting point; its result is discarded.
    measurement.read();
    // The second reading measures a real interval: the machine's processor times have moved
    // on since the first.
    const auto first = platform::readProcessorTimes();
    ASSERT_TRUE(first.has_value());
    // The test polls until the machine's tick total grows. Otherwise the second reading could
    // cover a zero-length interval.
    ASSERT_TRUE(platform::testing::waitUntil(
        [&] {
            const auto now = platform::readProcessorTimes();
            return now && now->total > first->total;
        },
        "the processor times move on"));
    const auto load = measurement.read();
    EXPECT_GE(load.processor, 0);
    EXPECT_LE(load.processor, 100);
    EXPECT_GE(load.memory, 0);
    EXPECT_LE(load.memory, 100);
}

} // namespace

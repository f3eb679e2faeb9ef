/*
 * Checks Tolvane's analysis functions directly, then drives its window: Start and Stop by clicking
 * their buttons, waiting for workers to end, and reading the toasts, the handed-over views and the
 * painted pixels. Most window tests shorten the sample pace to 5 ms, or lengthen it to a minute so
 * that a worker held in its wait would show up as a timeout.
 */
#include "vectortools/tolvane/CTolvaneDlg.h"
#include "formats/testing/VecTestSupport.h"

#include "foundation/CPersist.h"
#include "foundation/RecentCombo.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "widgets/ButtonHoverProc.h"

#include <opencv2/imgproc.hpp>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace std::chrono_literals;
using platform::testing::waitUntil;
using vectortools::testing::readExpectedImages;
using vectortools::testing::runFixtureScript;
using vectortools::testing::sameImage;

TEST(TolvaneMedian, SmallImageEmptyImageAndTheSortedDefinition)
{
    // Four pixels, half is 2: the count passes 2 at 30, so the upper middle value is returned.
    EXPECT_EQ(tolvane::ComputeMedian((cv::Mat_<uchar>(2, 2) << 10, 20, 30, 40)), 30);
    EXPECT_EQ(tolvane::ComputeMedian(cv::Mat()), -1);
    std::mt19937 random(4);
    for (int round = 0; round < 30; ++round) {
        const int rows = 1 + int(random() % 9), cols = 1 + int(random() % 9);
        cv::Mat image(rows, cols, CV_8UC1);
        std::vector<int> values;
        for (int i = 0; i < rows * cols; ++i) {
            // Every third round uses only four levels, 0, 60, 120 and 180, so many pixels tie on
            // the median.
            const int v = round % 3 == 0 ? int(random() % 4) * 60 : int(random() % 256);
            image.at<uchar>(i / cols, i % cols) = uchar(v);
            values.push_back(v);
        }
        std::sort(values.begin(), values.end());
        // The first level whose running count passes n / 2 equals the sorted element at index n /
        // 2.
        EXPECT_EQ(tolvane::ComputeMedian(image), values[values.size() / 2]) << rows << "x" << cols;
    }
}

TEST(TolvaneThresholds, TableOfMedians)
{
    const struct {
        double median;
        int low, high;
    } table[] = {{0, 0, 0}, {50, 33, 66}, {100, 67, 133}, {128, 85, 170}, {192, 128, 255}, {255, 170, 255}};
    for (const auto& row : table) {
        const auto t = tolvane::cannyThresholds(row.median);
        EXPECT_EQ(t.low, row.low) << row.median;
        EXPECT_EQ(t.high, row.high) << row.median;
    }
}

TEST(TolvanePlacement, SmallEdgeViewBelowTheSmallSample)
{
    const auto place = tolvane::viewPlacement(24);
    // With side 24 the small edge view starts at 60 + 24 + 10 = 94, ten pixels below the small
    // sample.
    EXPECT_EQ(place.edgesSmall, cv::Rect(430, 94, 24, 24));
    EXPECT_EQ(place.sampleSmall, cv::Rect(430, 60, 24, 24));
    EXPECT_EQ(place.sampleLarge, cv::Rect(10, 60, 200, 200));
    EXPECT_EQ(place.edgesLarge, cv::Rect(220, 60, 200, 200));
}

namespace {

class TolvaneWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_three = m_dir.filePath("three.vec");
        ASSERT_EQ(runFixtureScript({"write", m_three, "--vecsize", "576", "--records", "3", "--pattern", "ramp"})
                      .exitCode,
                  0);
        m_dialog = std::make_unique<CTolvaneDlg>();
        // A 5 ms pace lets a whole three-sample run finish quickly.
        m_dialog->setSamplePace(5ms);
        m_dialog->show();
    }
    // Destroying the dialog here closes its workers before the fixture's other members go.
    void TearDown() override { m_dialog.reset(); }

    void start(const QString& path)
    {
        m_dialog->findChild<QComboBox*>("1000")->setEditText(path);
        m_dialog->findChild<QPushButton*>("1024")->click();
    }
    bool noWorkers() const { return m_dialog->activeWorkers() == 0; }
    int count(const QString& toast) const { return int(m_hook.toastTexts().count(toast)); }

    QTemporaryDir m_dir;
    QString m_three;
    platform::RecordingUiHook m_hook;
    std::unique_ptr<CTolvaneDlg> m_dialog;
};

} // namespace

TEST_F(TolvaneWindow, ShowsEachSampleOnceInOrderThenStops)
{
    // Each view set is checked on the worker's own thread as it is handed over.
    const auto expected = readExpectedImages(m_three + ".expect");
    ASSERT_EQ(expected.size(), 3u);
    std::vector<tolvane::SampleViews> shown;
    const platform::StopToken neverStopped;
    // A default StopToken is never stopped, so the loop runs to the end of the file.
    const auto end = tolvane::runAnalysis(QFile::encodeName(m_three).toStdString(), neverStopped, 1ms,
                                          [&](const tolvane::SampleViews& views) { shown.push_back(views); });
    EXPECT_EQ(end, tolvane::AnalysisEnd::EndOfFile);
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(sameImage(shown[i].sample, expected[i])) << i;
        const auto t = tolvane::cannyThresholds(tolvane::ComputeMedian(expected[i]));
        cv::Mat edges, large;
        // The edges are recomputed with the same thresholds and arguments as makeViews; the large
        // edge view is checked only for size.
        cv::Canny(expected[i], edges, t.low, t.high, 3, false);
        EXPECT_TRUE(sameImage(shown[i].edges, edges)) << i;
        cv::resize(expected[i], large, cv::Size(200, 200), 0, 0, cv::INTER_LINEAR);
        EXPECT_TRUE(sameImage(shown[i].sampleLarge, large)) << i;
        EXPECT_EQ(shown[i].edgesLarge.size(), cv::Size(200, 200));
    }

    // The same file through the window: three view sets, one stop toast.
    start(m_three);
    VORANDEL_WAIT_UNTIL(noWorkers());
    EXPECT_EQ(m_dialog->viewsShown(), 3);
    EXPECT_TRUE(sameImage(m_dialog->lastViews().sample, expected[2]));
    // Only two toasts: Start's, and the one from the worker's end, since the window was not
    // closing.
    EXPECT_EQ(m_hook.toastTexts(), (QStringList{"Analysis is working!", "Analysis has stopped!"}));
    EXPECT_FALSE(m_dialog->isRunning());

    // The views are painted where they belong.
    const QImage grab = m_dialog->grab().toImage();
    const auto place = tolvane::viewPlacement(24);
    // Every fifth pixel of the small sample view must match the last sample's grey level exactly.
    for (int y = 0; y < 24; y += 5)
        for (int x = 0; x < 24; x += 5)
            EXPECT_EQ(qGray(grab.pixel(place.sampleSmall.x + x, place.sampleSmall.y + y)),
                      expected[2].at<uchar>(y, x));
}

TEST_F(TolvaneWindow, StopMidFileEndsTheWorkerAtOnceWithTwoToasts)
{
    // A minute-long pace holds the worker in its wait after the first sample.
    m_dialog->setSamplePace(60s);
    start(m_three);
    VORANDEL_WAIT_UNTIL(m_dialog->viewsShown() >= 1);
    ASSERT_EQ(m_dialog->viewsShown(), 1);
    QElapsedTimer timer;
    timer.start();
    m_dialog->findChild<QPushButton*>("1025")->click();
    // At once: the worker is in its minute-long pause.
    ASSERT_TRUE(waitUntil([&] { return noWorkers(); }, "the worker ends", 3s));
    EXPECT_LT(timer.elapsed(), platform::testing::scaled(3s).count());
    EXPECT_EQ(m_dialog->viewsShown(), 1);
    // One stop toast comes from the Stop button, the other from the worker's end.
    EXPECT_EQ(count("Analysis has stopped!"), 2);
}

TEST_F(TolvaneWindow, RefusalsStartNoWorkerAndDamagedFilesStopAtOnce)
{
    start("");
    start(m_dir.filePath("missing.vec"));
    // A folder cannot be opened as a vector file, so it is refused like a missing one.
    start(m_dir.path());
    EXPECT_EQ(m_hook.toastTexts(), (QStringList{"No can do! No vector file specified.",
                                                "No can do! Cannot open the vector file.",
                                                "No can do! Cannot open the vector file."}));
    EXPECT_EQ(m_hook.toasts[0].durationMs, 2000);
    EXPECT_EQ(m_dialog->activeWorkers(), 0);
    EXPECT_FALSE(m_dialog->isRunning());

    m_dialog->setSamplePace(60s); // a sample shown would hold the worker for a minute
    const QString header = m_dir.filePath("header.vec");
    ASSERT_EQ(runFixtureScript({"write", header, "--vecsize", "576", "--records", "0", "--count", "4"}).exitCode, 0);
    ASSERT_EQ(runFixtureScript({"fixtures", m_dir.filePath("bad")}).exitCode, 0);
    // Each file opens but yields no record, so the worker ends at once without its minute-long
    // wait and gives the usual two toasts.
    for (const QString& path : {header, m_dir.filePath("bad/empty.vec"), m_dir.filePath("bad/eleven_bytes.vec"),
                                m_dir.filePath("bad/vecsize_0.vec"), m_dir.filePath("bad/vecsize_negative.vec"),
                                m_dir.filePath("bad/vecsize_huge.vec")}) {
        m_hook.toasts.clear();
        start(path);
        ASSERT_TRUE(waitUntil([&] { return noWorkers(); }, "the worker ends at once", 3s)) << path.toStdString();
        EXPECT_EQ(m_hook.toastTexts(), (QStringList{"Analysis is working!", "Analysis has stopped!"}))
            << path.toStdString();
    }
    EXPECT_EQ(m_dialog->viewsShown(), 0);
}

TEST_F(TolvaneWindow, AStartThatFailsClearsTheLastRunsViews)
{
    const auto place = tolvane::viewPlacement(24);
    const auto sampleShown = [&] {
        const QImage grab = m_dialog->grab().toImage();
        // The pixel two steps above and to the left of the small view stands for the background; a
        // shown sample differs from it at the view's middle.
        const QRgb background = grab.pixel(place.sampleSmall.x - 2, place.sampleSmall.y - 2);
        return grab.pixel(place.sampleSmall.x + 12, place.sampleSmall.y + 12) != background;
    };
    ASSERT_EQ(runFixtureScript({"fixtures", m_dir.filePath("bad")}).exitCode, 0);
    for (const QString& failing : {QString(), m_dir.filePath("missing.vec"), m_dir.filePath("bad/vecsize_0.vec")}) {
        SCOPED_TRACE(failing.toStdString());
        start(m_three);
        VORANDEL_WAIT_UNTIL(noWorkers());
        ASSERT_FALSE(m_dialog->lastViews().sample.empty());
        ASSERT_TRUE(sampleShown());
        // Each kind of failed start, an empty path, a missing file and a file without samples,
        // must clear the previous run's views, both the stored set and the painted pixels.
        start(failing);
        ASSERT_TRUE(waitUntil([&] { return noWorkers(); }, "the worker ends at once", 3s));
        EXPECT_TRUE(m_dialog->lastViews().sample.empty());
        EXPECT_FALSE(sampleShown());
    }
}

TEST_F(TolvaneWindow, EnterPressesOKAndStoresTheList)
{
    auto* ok = m_dialog->findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    m_hook.fileAnswers.push_back(m_three);
    m_dialog->OnBrowseVectorFile();
    // Enter in the combo presses the default OK, which saves the recent list before accepting.
    QTest::keyClick(m_dialog->findChild<QComboBox*>("1000"), Qt::Key_Return);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(CPersist("CTolvaneDlg_Source", PersistShapes::Standard).entries(), QStringList{m_three});
}

TEST_F(TolvaneWindow, RecentListGrowsOnBrowseAndPersistsOnOkOnly)
{
    auto* combo = m_dialog->findChild<QComboBox*>("1000");
    start(m_three);
    VORANDEL_WAIT_UNTIL(noWorkers());
    // A run alone does not add its file to the recent list.
    EXPECT_EQ(combo->count(), 0);
    EXPECT_TRUE(m_dialog->recentFiles()->list().entries().isEmpty());

    m_hook.fileAnswers.push_back(m_three);
    m_dialog->findChild<QPushButton*>("1001")->click();
    EXPECT_EQ(combo->currentText(), m_three);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(m_dialog->recentFiles()->list().entries(), QStringList{m_three});

    // Esc closes without saving.
    m_dialog->reject();
    EXPECT_TRUE(CPersist("CTolvaneDlg_Source", PersistShapes::Standard).entries().isEmpty());

    m_dialog = std::make_unique<CTolvaneDlg>();
    m_hook.fileAnswers.push_back(m_three);
    m_dialog->OnBrowseVectorFile();
    m_dialog->findChild<QPushButton*>("1")->click();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(CPersist("CTolvaneDlg_Source", PersistShapes::Standard).entries(), QStringList{m_three});

    // A new window fills its combo from the list saved by OK.
    CTolvaneDlg next;
    EXPECT_EQ(next.findChild<QComboBox*>("1000")->count(), 1);
    EXPECT_EQ(next.findChild<QComboBox*>("1000")->itemText(0), m_three);
}

TEST_F(TolvaneWindow, ClosingDuringARunJoinsBothWorkersPromptly)
{
    m_dialog->setSamplePace(60s);
    start(m_three);
    // Two starts leave two workers running at once.
    start(m_three);
    EXPECT_EQ(m_dialog->activeWorkers(), 2);
    QElapsedTimer timer;
    timer.start();
    // reject runs done(), which stops and joins every worker while closing, so their ends add no
    // toast.
    m_dialog->reject();
    EXPECT_LT(timer.elapsed(), platform::testing::scaled(3s).count()); // not the minute-long pause
    EXPECT_EQ(m_dialog->activeWorkers(), 0);
    EXPECT_FALSE(m_dialog->isVisible());
    // Any queued worker-end work is run here, and still no stop toast appears.
    QCoreApplication::processEvents();
    EXPECT_EQ(count("Analysis has stopped!"), 0);
}

TEST_F(TolvaneWindow, StartAndStopShowTheirHoverHelp)
{
    ButtonHoverProc* hover = m_dialog->hoverHelp();
    ASSERT_NE(hover, nullptr);
    // The hover time and the tooltip width of 90 match the window's constants.
    EXPECT_EQ(hover->tracker().hoverTimeMs(), 1000);
    const struct {
        const char* id;
        const char* text;
    } buttons[] = {{"1024", "Start the analysis"}, {"1025", "Stop the analysis"}};
    for (const auto& b : buttons) {
        auto* button = m_dialog->findChild<QPushButton*>(b.id);
        QTest::mouseMove(button, QPoint(8, 8));
        // After a move to the button's middle and restNow, the tooltip must show that button's
        // text.
        hover->tracker().restNow();
        ASSERT_NE(hover->tooltip(), nullptr) << b.id;
        EXPECT_EQ(hover->tooltip()->text(), b.text);
        EXPECT_EQ(hover->tooltip()->width(), 90);
    }
}

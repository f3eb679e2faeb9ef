/*
 * Drives the marking dialog with mouse, key and button events on real image files in a temporary
 * folder, then checks the list cells, the dialog's state and the pixels it paints. The fixture
 * shows the dialog and writes images. It then queues the folder on the recording hook and clicks
 * button 1003, and after that the list holds one row per image. Helpers select or double-click
 * rows and drag on the pane. Right-button drags collect regions, and a left-button drag commits
 * them into the shown image's row and moves to the next row. Toasts land on the hook, and in spin
 * mode rotated copies become extra rows.
 */
#include "platform/testing/TestFiles.h"
#include "platform/Paths.h"
#include "platform/testing/RecordingUiHook.h"
#include "selector/ui/CGetOutputDirectory.h"
#include "selector/ui/CQuorrelDlg.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using platform::testing::readFile;

namespace {

// Converts a Qt path into the local 8-bit file-name encoding, so that OpenCV's char-based calls
// open the same file Qt names.
std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

class MarkingDlgTest : public ::testing::Test {
protected:
    void SetUp() override { dlg.show(); }

    // Images of 320 x 240 (shown doubled, 640 x 480), or the given size, named in order.
    void makeImages(const QStringList& names, cv::Size size = {320, 240})
    {
        // Each image is a flat colour with a lighter filled rectangle over its middle half.
        // OpenCV's scalar is in BGR order, so the background reads as qRgb(120, 80, 40) in the
        // pane.
        for (const QString& name : names) {
            cv::Mat image(size, CV_8UC3, cv::Scalar(40, 80, 120));
            cv::rectangle(image, cv::Rect(size.width / 4, size.height / 4, size.width / 2, size.height / 2),
                          cv::Scalar(250, 250, 250), cv::FILLED);
            ASSERT_TRUE(cv::imwrite(native(folder.filePath(name)), image));
        }
        // The folder answer is queued before the click, because the click reads it from the hook
        // to fill the list.
        hook.folderAnswers.push_back(folder.path());
        QTest::mouseClick(dlg.findChild<QPushButton*>("1003"), Qt::LeftButton);
    }
    QWidget* pane() { return dlg.findChild<QWidget*>("1009"); }
    QTreeView* list() { return dlg.findChild<QTreeView*>("1000"); }
    // Column 0 holds the image path and column 1 the region text.
    QString cell(int row, int column) { return list()->model()->index(row, column).data().toString(); }
    int rowCount() { return list()->model()->rowCount(); }
    void clickRow(int row)
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The first click only selects the row; the double-click on the selected row loads its image
    // into the pane.
    void showRow(int row)
    {
        clickRow(row);
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Press, a single move and release; the one move is what updates the end corner before the
    // release.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(pane(), button, {}, from);
        QTest::mouseMove(pane(), to);
        QTest::mouseRelease(pane(), button, {}, to);
    }
    // Grabs the pane's current rendering and reads one pixel in pane coordinates. For 320 x 240
    // images these are twice the image's coordinates.
    QRgb paneAt(int x, int y) { return pane()->grab().toImage().pixel(x, y); }

    // Declared before dlg, so the hook and the folder are constructed before the dialog and
    // destroyed after it.
    platform::RecordingUiHook hook;
    QTemporaryDir folder;
    CQuorrelDlg dlg;
};

TEST_F(MarkingDlgTest, LeftDragWritesTheTextAndMovesOn)
{
    makeImages({"a.png", "b.png", "c.png"});
    showRow(0);
    // The images are shown at twice their size, so (100, 60) to (300, 200) halves to x 50, y 30,
    // width 100, height 70.
    drag({100, 60}, {300, 200});
    EXPECT_EQ(cell(0, 1), "1  50 30 100 70");
    EXPECT_FALSE(dlg.state().saved);
    EXPECT_EQ(dlg.state().currentPath(), folder.filePath("b.png"));
    EXPECT_EQ(dlg.selectedRow(), 1);
    EXPECT_TRUE(hook.toasts.empty());
    // The previews stay on the window: the grey area at the vector size at (650, 455).
    const QImage window = dlg.grab().toImage();
    // The grey preview at the default 24 x 24 vector size starts at (650, 455). The point 12
    // pixels in falls inside the image's light rectangle.
    EXPECT_EQ(window.pixel(650 + 12, 455 + 12), qRgb(250, 250, 250));
}

TEST_F(MarkingDlgTest, AMarkingRedrawsItsRowWithoutRebuildingTheList)
{
    makeImages({"a.png", "b.png", "c.png"});
    showRow(0);
    // The spies are attached after showRow, so only the marking's own signals count: a single
    // dataChanged for cell (0, 1) and no reset.
    QSignalSpy resets(list()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(list()->model(), &QAbstractItemModel::dataChanged);
    drag({100, 60}, {300, 200});
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>(), list()->model()->index(0, 1));
    EXPECT_EQ(cell(0, 1), "1  50 30 100 70");
    EXPECT_EQ(dlg.selectedRow(), 1);
}

TEST_F(MarkingDlgTest, ThePaneDrawsTheBandAndTheRegionsOnePixelWide)
{
    makeImages({"a.png", "b.png"});
    showRow(0);
    // The right-button region (10, 10) to (60, 40) is drawn in green and stays shown while a left
    // band is pulled. The band is red and one pixel wide, so the pixels just above and below its
    // top edge at y 100 keep the background colour.
    drag({10, 10}, {60, 40}, Qt::RightButton);
    EXPECT_EQ(paneAt(30, 10), qRgb(0, 255, 0)); // the right-button region stays shown
    QTest::mousePress(pane(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(paneAt(30, 10), qRgb(0, 255, 0));
    QTest::mouseMove(pane(), QPoint(200, 150));
    EXPECT_EQ(paneAt(150, 100), qRgb(255, 0, 0));
    EXPECT_EQ(paneAt(200, 120), qRgb(255, 0, 0));
    EXPECT_EQ(paneAt(150, 101), qRgb(120, 80, 40)); // one pixel wide, no smoothing
    EXPECT_EQ(paneAt(150, 99), qRgb(120, 80, 40));
    QTest::mouseMove(pane(), QPoint(700, 150)); // outside: the band stops at the edge, no regions
    EXPECT_EQ(paneAt(30, 10), qRgb(120, 80, 40));
    EXPECT_EQ(paneAt(640, 120), qRgb(255, 0, 0));
}

TEST_F(MarkingDlgTest, MarkingTheLastRowEndsTheFiles)
{
    makeImages({"a.png", "b.png"});
    // Row 1 is the last row, so a commit there leaves no next row. That brings the toast, no
    // loaded image, no selection and a white pane, and a later drag neither starts nor writes
    // anything.
    showRow(1);
    drag({100, 60}, {300, 200});
    EXPECT_EQ(cell(1, 1), "1  50 30 100 70");
    EXPECT_EQ(hook.toastTexts(), QStringList({"End of files!"}));
    EXPECT_EQ(hook.toasts[0].durationMs, 2000);
    EXPECT_FALSE(dlg.state().imageLoaded());
    EXPECT_EQ(dlg.selectedRow(), -1);
    EXPECT_EQ(paneAt(100, 100), qRgb(255, 255, 255));
    drag({100, 60}, {200, 100});
    EXPECT_FALSE(dlg.state().dragging());
    EXPECT_EQ(cell(0, 1), "");
    EXPECT_EQ(cell(1, 1), "1  50 30 100 70");
}

TEST_F(MarkingDlgTest, AnUnreadableNextImageKeepsItsRowSelected)
{
    makeImages({"a.png", "b.png", "c.png"});
    // Overwrites b.png with text, so loading it fails when the marking moves on.
    platform::testing::writeFile(folder.filePath("b.png"), "not an image");
    showRow(0);
    drag({100, 60}, {300, 200});
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot read " + folder.filePath("b.png")}));
    EXPECT_FALSE(dlg.state().imageLoaded());
    EXPECT_EQ(dlg.selectedRow(), 1); // the operator goes on from where the selector stopped
}

// Counts the dialog's paints and notes how many had happened when each toast came up.
class PaintCounter : public QObject {
public:
    // Returns false, so each event still reaches the dialog; the filter only counts paints.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Notes the paint count at the moment each toast arrives, then passes the toast on so that
// toastTexts still records it.
class PaintNotingHook : public platform::RecordingUiHook {
public:
    explicit PaintNotingHook(const PaintCounter& counter) : m_counter(counter) {}
    void toast(const QString& text, int durationMs) override
    {
        paintsAtToast.push_back(m_counter.paints);
        RecordingUiHook::toast(text, durationMs);
    }
    std::vector<int> paintsAtToast;

private:
    // Held by reference, so the counter has to outlive the hook; in the test loop the counter is
    // declared first and is destroyed last.
    const PaintCounter& m_counter;
};

TEST_F(MarkingDlgTest, AMarkingThatEndsInAToastShowsItsPreviewsFirst)
{
    const struct Case {
        const char* name;
        bool unreadableNext;
        QString toast;
    } cases[] = {
        {"end of files", false, "End of files!"},
        {"unreadable next image", true, "No can do! Cannot read " + folder.filePath("b.png")},
    };
    // Both cases share one fixture, so the second makeImages rewrites the images and queues the
    // folder again. Row 1 is shown in the end-of-files case so that the commit lands on the last
    // row. Row 0 is shown in the other case so that the next image is the unreadable b.png.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeImages({"a.png", "b.png"});
        if (c.unreadableNext)
            platform::testing::writeFile(folder.filePath("b.png"), "not an image");
        showRow(c.unreadableNext ? 0 : 1);
        QCoreApplication::processEvents(); // nothing left pending from the set-up
        PaintCounter counter;
        // The filter is on only for this drag. A paint count above zero at the toast means the
        // dialog was painted before the toast came up.
        dlg.installEventFilter(&counter);
        PaintNotingHook noting(counter);
        drag({100, 60}, {300, 200});
        dlg.removeEventFilter(&counter);
        ASSERT_EQ(noting.toastTexts(), QStringList({c.toast}));
        EXPECT_GT(noting.paintsAtToast.front(), 0);
    }
}

TEST_F(MarkingDlgTest, PreviewsAtTheLargestVectorSizeKeepToTheirArea)
{
    makeImages({"a.png", "b.png", "c.png"});
    // 999 in both fields, applied with 1017, gives the largest vector size the fields accept.
    dlg.findChild<QLineEdit*>("1012")->setText("999");
    dlg.findChild<QLineEdit*>("1015")->setText("999");
    QTest::mouseClick(dlg.findChild<QPushButton*>("1017"), Qt::LeftButton);
    showRow(0);
    drag({100, 60}, {300, 200});
    const QImage window = dlg.grab().toImage();
    const QRect listArea = list()->geometry();
    // The background is sampled just below the list near the left edge of the window.
    const QRgb background = window.pixel(2, listArea.bottom() + 3);
    // Between the list and OK, and right of the fitted edges: the window's own background.
    EXPECT_EQ(window.pixel(700, listArea.bottom() + 3), background);
    EXPECT_NE(window.pixel(700, listArea.top() - 1), background); // the previews are drawn
    // The grey preview stops where the edge preview begins.
    const QRgb greyEdge = window.pixel(729, 470);
    const QRgb edgeStart = window.pixel(730, 470);
    EXPECT_EQ(qRed(greyEdge), qGreen(greyEdge)); // grey
    EXPECT_NE(greyEdge, background);
    EXPECT_NE(edgeStart, background);
}

TEST_F(MarkingDlgTest, TheTextGoesToTheShownImageNotTheSelectedRow)
{
    makeImages({"a.png", "b.png", "c.png"});
    showRow(0);
    // clickRow(2) selects row 2 without loading it, so the drag still goes to a.png in row 0: (10,
    // 10) to (50, 50) halves to 5 5 20 20. The move then goes to b.png, the row after the shown
    // image rather than after the selection.
    clickRow(2); // selected, not loaded
    drag({10, 10}, {50, 50});
    EXPECT_EQ(cell(0, 1), "1  5 5 20 20");
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(dlg.state().currentPath(), folder.filePath("b.png"));
}

// A click without a drag, after a drag on another image, with either button.
class ClickWithoutDragTest : public MarkingDlgTest, public ::testing::WithParamInterface<Qt::MouseButton> {};

TEST_P(ClickWithoutDragTest, MarksNothingAndStaysOnTheImage)
{
    makeImages({"a.png", "b.png", "c.png"});
    showRow(0);
    // Halving gives corners (61, 61) and (109, 181), so the width is 48 and the height 120.
    drag({122, 122}, {218, 362});
    ASSERT_EQ(cell(0, 1), "1  61 61 48 120");
    showRow(2); // not marked yet, and the last row: a committed left marking would end the files
    ASSERT_EQ(dlg.state().currentPath(), folder.filePath("c.png"));

    // A press and release at one point with no move in between.
    QTest::mouseClick(pane(), GetParam(), {}, QPoint(150, 150));
    EXPECT_FALSE(dlg.state().dragging());
    EXPECT_TRUE(dlg.state().regions().empty());
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(cell(0, 1), "1  61 61 48 120");
    EXPECT_EQ(dlg.state().currentPath(), folder.filePath("c.png"));
    EXPECT_EQ(dlg.selectedRow(), 2);
    EXPECT_TRUE(hook.toasts.empty());
    // a.png's box ran along y 122 from x 122 to x 218. The background at (150, 122) shows that the
    // old box is not drawn over c.png.
    EXPECT_EQ(paneAt(150, 122), qRgb(120, 80, 40)); // no box where a.png's was drawn

    // The image is still there to mark, and a left-drag writes its own box alone.
    drag({20, 20}, {60, 100});
    // (20, 20) to (60, 100) halves to 10 10 20 40, with nothing added by the earlier click.
    EXPECT_EQ(cell(2, 1), "1  10 10 20 40");
}

// Names the two cases Left and Right in the test names.
INSTANTIATE_TEST_SUITE_P(Buttons, ClickWithoutDragTest, ::testing::Values(Qt::LeftButton, Qt::RightButton),
                         [](const ::testing::TestParamInfo<Qt::MouseButton>& info) {
                             return std::string(info.param == Qt::LeftButton ? "Left" : "Right");
                         });

TEST_F(MarkingDlgTest, DeleteRemovesTheRowAndOtherKeysDoNot)
{
    makeImages({"a.png", "b.png", "c.png"});
    showRow(0);
    clickRow(1);
    list()->setFocus();
    // Down moves the selection from row 1 to row 2 without removing a row or clearing saved.
    // Delete on row 0 then removes that row, clears saved and unloads the image, because row 0 was
    // the shown one.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(dlg.selectedRow(), 2);
    EXPECT_TRUE(dlg.state().saved);
    clickRow(0);
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(cell(0, 0), folder.filePath("b.png"));
    EXPECT_FALSE(dlg.state().saved);
    EXPECT_FALSE(dlg.state().imageLoaded()); // the shown image's row went
}

TEST_F(MarkingDlgTest, ApplyTakesOneTo999)
{
    const struct {
        const char* width;
        const char* height;
        int w, h;
        const char* shownW;
        const char* shownH;
    } cases[] = {
        {"", "", 24, 24, "24", "24"},
        {"40", "20", 40, 20, "40", "20"},
        {"x", "-3", 24, 24, "24", "24"},
        {"12ab", "5000", 12, 999, "12ab", "999"},
    };
    // All cases run in one fixture, in order. After 40 x 20, "x" and "-3" still give 24 each and
    // the fields are rewritten to 24, so bad input falls back to 24 rather than keeping the
    // previous values. "12ab" gives 12 but its text stays as typed, while 5000 is capped to 999
    // and the field shows 999. In each case the aspect ratio is width over height.
    for (const auto& c : cases) {
        dlg.findChild<QLineEdit*>("1012")->setText(c.width);
        dlg.findChild<QLineEdit*>("1015")->setText(c.height);
        QTest::mouseClick(dlg.findChild<QPushButton*>("1017"), Qt::LeftButton);
        EXPECT_EQ(dlg.state().vectorWidth, c.w) << c.width;
        EXPECT_EQ(dlg.state().vectorHeight, c.h) << c.height;
        EXPECT_DOUBLE_EQ(dlg.state().aspectRatio, static_cast<double>(c.w) / c.h);
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1012")->text(), c.shownW);
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1015")->text(), c.shownH);
    }
}

TEST_F(MarkingDlgTest, SpinSwitchesTheAspectRuleOn)
{
    auto* spin = dlg.findChild<QCheckBox*>("1018");
    auto* aspect = dlg.findChild<QCheckBox*>("1016");
    // Turning spin on also checks the aspect box 1016, and turning spin off leaves the aspect rule
    // on.
    QTest::mouseClick(spin, Qt::LeftButton);
    EXPECT_TRUE(dlg.state().spinFlag);
    EXPECT_TRUE(dlg.state().aspectFlag);
    EXPECT_TRUE(aspect->isChecked());
    QTest::mouseClick(spin, Qt::LeftButton);
    EXPECT_FALSE(dlg.state().spinFlag);
    EXPECT_TRUE(dlg.state().aspectFlag);
}

class SpinDlgTest : public MarkingDlgTest {
protected:
    // Every spin test starts with two 101 x 101 images listed and spin switched on.
    void SetUp() override
    {
        MarkingDlgTest::SetUp();
        makeImages({"a.png", "b.png"}, {101, 101});
        QTest::mouseClick(dlg.findChild<QCheckBox*>("1018"), Qt::LeftButton);
    }
    // Counts the rows whose text column equals the given text exactly.
    int rowsWithText(const QString& text)
    {
        int count = 0;
        for (int i = 0; i < rowCount(); ++i)
            count += cell(i, 1) == text;
        return count;
    }
};

TEST_F(SpinDlgTest, WritesAndListsThirtyFiveCopies)
{
    showRow(0);
    // 100 and 300 scale by 101 / 480 to 21.04 and 63.1, which truncate to 21 and 63, so the width
    // is 42. The 2 images plus 35 copies make 37 rows, and the 35 copy rows carry the rotated-copy
    // form.
    drag({100, 100}, {300, 300}); // aspect 1: shown 480 x 480, so sx = 101 / 480
    const QString expectedText = " 1 21 21 42 42";
    EXPECT_EQ(rowCount(), 37);
    EXPECT_EQ(rowsWithText(expectedText), 35);
    for (int angle = 10; angle < 360; angle += 10) {
        const cv::Mat copy = cv::imread(native(folder.filePath(QString("a-%1.png").arg(angle))), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(copy.size(), cv::Size(101, 101)) << angle;
    }
    // The move skips the copies just listed and lands on b.png.
    EXPECT_EQ(dlg.state().currentPath(), folder.filePath("b.png"));
    EXPECT_TRUE(hook.toasts.empty());

    // Marking a.png again lists no copy twice.
    showRow(dlg.state().rowOf(folder.filePath("a.png")));
    drag({100, 100}, {300, 300});
    EXPECT_EQ(rowCount(), 37);
}

TEST_F(SpinDlgTest, AFolderInTheWayCostsOneCopy)
{
    // A folder with the 10-degree copy's name makes that one write fail. The result is a single
    // toast, 34 copy rows and no row for the blocked name.
    QDir(folder.path()).mkdir("a-10.png");
    showRow(0);
    drag({100, 100}, {300, 300});
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! 1 rotated copies could not be written."}));
    EXPECT_EQ(rowCount(), 2 + 34);
    EXPECT_EQ(dlg.state().rowOf(folder.filePath("a-10.png")), -1);
}

TEST_F(SpinDlgTest, AVanishedImageKeepsItsTextAndMovesOn)
{
    showRow(0);
    // The file is removed after it was shown. The text still lands on row 0 in the plain marking
    // form, no copies are listed and the dialog moves on to b.png.
    QFile::remove(folder.filePath("a.png"));
    drag({100, 100}, {300, 300});
    EXPECT_EQ(hook.toastTexts(), QStringList({"No can do! Cannot read " + folder.filePath("a.png")}));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(cell(0, 1), "1  21 21 42 42");
    EXPECT_EQ(dlg.state().currentPath(), folder.filePath("b.png"));
}

TEST_F(MarkingDlgTest, MarkedImagesGiveTheExpectedPositiveList)
{
    makeImages({"a.png", "b.png", "c.png"});
    showRow(0);
    drag({10, 10}, {30, 30}, Qt::RightButton);
    drag({40, 40}, {80, 60}, Qt::RightButton);
    // The two right drags collect 5 5 10 10 and 20 20 20 10. The left drag adds 50 50 50 60 and
    // commits all three on a.png in press order.
    drag({100, 100}, {200, 220});
    drag({1, 1}, {640, 480}); // (0, 0) would mean the centre to QTest
    // On c.png, (2, 4) to (6, 8) halves to 1 2 2 2, and because c.png is the last row this commit
    // brings the end-of-files toast. Before that, b.png's drag from (1, 1) to (640, 480) halved to
    // 0 0 320 240.
    drag({2, 4}, {6, 8});
    EXPECT_EQ(hook.toastTexts(), QStringList({"End of files!"}));

    QTemporaryDir out;
    // The text in combo 1002 becomes the file name marks.txt in the chosen folder.
    dlg.findChild<QComboBox*>("1002")->setEditText("marks");
    // Clicking 1008 opens a modal folder dialog and blocks in that dialog's event loop. This
    // zero-delay timer is queued first, so it runs inside that loop: it queues the output folder
    // and clicks 1011 and then 1.
    QTimer::singleShot(0, [&] {
        auto* folderDialog = qobject_cast<CGetOutputDirectory*>(QApplication::activeModalWidget());
        ASSERT_NE(folderDialog, nullptr);
        hook.folderAnswers.push_back(out.path());
        QTest::mouseClick(folderDialog->findChild<QPushButton*>("1011"), Qt::LeftButton);
        QTest::mouseClick(folderDialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.findChild<QPushButton*>("1008"), Qt::LeftButton);
    const QString dir = folder.path();
    EXPECT_EQ(readFile(out.filePath("marks.txt")).toStdString(),
              (dir + "/a.png,  3  5 5 10 10  20 20 20 10  50 50 50 60\n" + dir + "/b.png,  1  0 0 320 240\n" + dir +
               "/c.png,  1  1 2 2 2\n")
                  .toStdString());
}

} // namespace

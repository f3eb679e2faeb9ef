/*
 * Tests the selector core with googletest, each test building its files in its own QTemporaryDir.
 * It covers image directory listing, fitting an image size into the display pane, and
 * SelectorState's image loading and row bookkeeping. Helpers write raw bytes or OpenCV-encoded
 * images and hand paths to OpenCV in the file system's own encoding. Table-driven cases say which
 * files show and which are refused. Other tests check that a failed load or the removal of the
 * shown row unloads the image, and that rows stay sorted when inserted or updated.
 */
#include "selector/core/ImageListing.h"
#include "selector/core/PaneGeometry.h"
#include "selector/core/SelectorState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace {

// A failing ASSERT_TRUE here returns only from this helper; the calling test carries on and still
// reports the failure.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::string native(const QString& path)
{
    // OpenCV takes std::string paths; encodeName gives the bytes the file system uses, so a
    // temporary path with non-ASCII characters still names the same file.
    return QFile::encodeName(path).toStdString();
}

TEST(ListImageDirectory, RegularPngAndJpgFilesOnlyInPathOrder)
{
    QTemporaryDir dir;
    for (const char* name : {"b.png", "a.JPG", "c.jpeg", "notes.txt", "B2.Png"})
        touch(dir.filePath(name));
    // A directory named like an image and a PNG inside a subfolder must both be left out: only
    // regular files directly in the folder count, and .jpeg and .txt names are dropped too.
    QDir(dir.path()).mkdir("d.png");
    QDir(dir.path()).mkdir("sub");
    touch(dir.filePath("sub/e.png"));
    // Extensions match in any case, and the expected order a.JPG, b.png, B2.Png shows that
    // capitals do not sort ahead of lower case.
    EXPECT_EQ(selector::listImageDirectory(dir.path()),
              QStringList({dir.filePath("a.JPG"), dir.filePath("b.png"), dir.filePath("B2.Png")}));
    // A folder that does not exist lists nothing instead of failing.
    EXPECT_TRUE(selector::listImageDirectory(dir.filePath("gone")).isEmpty());
}

TEST(FitToPane, Table)
{
    // Every row agrees with one scale, min(640 / w, 480 / h): 300x1000 gives 0.48 and so 144x480,
    // 100x100 is enlarged 4.8 times, 640x480 and 640x100 get 1 and count as not resized, and
    // 333x1000 gives 159.84, whose bitmap width is cut down to 159.
    const struct {
        double w, h;
        double dw, dh;
        int bw, bh;
        bool resized;
    } cases[] = {
        {1280, 960, 640, 480, 640, 480, true},
        {300, 1000, 144, 480, 144, 480, true},
        {640, 480, 640, 480, 640, 480, false},
        {100, 100, 480, 480, 480, 480, true},
        {333, 1000, 159.84, 480, 159, 480, true},
        {640, 100, 640, 100, 640, 100, false},
    };
    for (const auto& c : cases) {
        const selector::PaneFit fit = selector::FitToPane(c.w, c.h);
        EXPECT_DOUBLE_EQ(fit.width, c.dw) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(fit.height, c.dh) << c.w << "x" << c.h;
        EXPECT_EQ(fit.bitmapWidth, c.bw) << c.w << "x" << c.h;
        EXPECT_EQ(fit.bitmapHeight, c.bh) << c.w << "x" << c.h;
        EXPECT_EQ(fit.resized, c.resized) << c.w << "x" << c.h;
    }
}

TEST(SelectorState, LoadsEveryImageKindItCanShowAndRefusesTheRest)
{
    QTemporaryDir dir;
    cv::Mat grey(60, 80, CV_8UC1, cv::Scalar(90));
    cv::Mat bgra(60, 80, CV_8UC4, cv::Scalar(10, 20, 30, 0)); // alpha 0 must not hide the image
    // Each 16-bit channel is 257 times an 8-bit value, so the shown pixel should come back as 200,
    // 100 and 50, now in RGB order.
    cv::Mat deep(60, 80, CV_16UC3, cv::Scalar(257 * 200, 257 * 100, 257 * 50));
    ASSERT_TRUE(cv::imwrite(native(dir.filePath("grey.png")), grey));
    ASSERT_TRUE(cv::imwrite(native(dir.filePath("bgra.png")), bgra));
    ASSERT_TRUE(cv::imwrite(native(dir.filePath("deep.png")), deep));
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", cv::Mat(60, 80, CV_8UC3, cv::Scalar(1, 2, 3)), jpeg);
    // Only the first 40 bytes of a valid JPEG are written, so the file starts like a JPEG but
    // cannot be decoded.
    touch(dir.filePath("cut.jpg"), QByteArray(reinterpret_cast<const char*>(jpeg.data()), 40));
    touch(dir.filePath("text.png"), "not an image at all");

    const struct {
        const char* name;
        bool shows;
        QRgb pixel;
    } cases[] = {
        {"grey.png", true, qRgb(90, 90, 90)},
        {"bgra.png", true, qRgb(30, 20, 10)},
        {"deep.png", true, qRgb(50, 100, 200)},
        {"cut.jpg", false, 0},
        {"text.png", false, 0},
        {"missing.png", false, 0},
    };
    for (const auto& c : cases) {
        selector::SelectorState state;
        const QString path = dir.filePath(c.name);
        EXPECT_EQ(state.loadImage(path), c.shows) << c.name;
        EXPECT_EQ(state.imageLoaded(), c.shows) << c.name;
        if (c.shows) {
            EXPECT_EQ(state.currentPath(), path);
            EXPECT_EQ(state.displayImage().format(), QImage::Format_RGB32);
            EXPECT_EQ(state.displayImage().size(), QSize(640, 480));
            // The mask compares red, green and blue only, not the alpha byte of the RGB32 pixel.
            EXPECT_EQ(state.displayImage().pixel(320, 240) & 0xFFFFFF, c.pixel & 0xFFFFFF) << c.name;
            EXPECT_EQ(state.fullWidth(), 80);
            EXPECT_EQ(state.fullHeight(), 60);
            // The undisplayed copy keeps the file's own type, such as 16 bits or four channels,
            // while the shown copy is RGB32 at 640x480.
            EXPECT_EQ(state.cleanImage().type(), cv::imread(native(path), cv::IMREAD_UNCHANGED).type());
        } else {
            EXPECT_TRUE(state.currentPath().isEmpty()) << c.name;
            EXPECT_TRUE(state.displayImage().isNull()) << c.name;
        }
    }
}

TEST(SelectorState, AFailedLoadUnloadsThePreviousImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(cv::imwrite(native(dir.filePath("a.png")), cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3))));
    selector::SelectorState state;
    ASSERT_TRUE(state.loadImage(dir.filePath("a.png")));
    EXPECT_FALSE(state.loadImage(dir.filePath("missing.png")));
    EXPECT_FALSE(state.imageLoaded());
    // After a failed load the displayed size drops back to 0 by 0.
    EXPECT_EQ(state.displayedWidth(), 0);
    EXPECT_EQ(state.displayedHeight(), 0);
}

TEST(SelectorState, RowsStaySortedAndRemovingTheShownRowUnloads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(cv::imwrite(native(dir.filePath("b.png")), cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3))));
    selector::SelectorState state;
    // Rows need not exist on disk; setRows sorts them, so A.png comes first whatever its capital.
    state.setRows({{dir.filePath("c.png"), ""}, {dir.filePath("b.png"), ""}, {dir.filePath("A.png"), "1  1 1 1 1"}});
    ASSERT_EQ(state.rows().size(), 3u);
    EXPECT_EQ(state.rows()[0].path, dir.filePath("A.png"));
    EXPECT_EQ(state.rows()[1].path, dir.filePath("b.png"));

    // b-10.png sorts before b.png because '-' comes before '.', so it lands at index 1; the second
    // call finds the same path, replaces its region text and returns that index without adding a
    // row.
    EXPECT_EQ(state.insertOrUpdateRow({dir.filePath("b-10.png"), " 1 1 2 3 4"}), 1);
    EXPECT_EQ(state.insertOrUpdateRow({dir.filePath("b-10.png"), " 1 5 6 7 8"}), 1);
    EXPECT_EQ(state.rows().size(), 4u);
    EXPECT_EQ(state.rows()[1].regionText, " 1 5 6 7 8");

    ASSERT_TRUE(state.loadImage(dir.filePath("b.png")));
    // Removing some other row leaves the shown image loaded; only removing the shown image's own
    // row unloads it.
    state.removeRow(state.rowOf(dir.filePath("c.png")));
    EXPECT_TRUE(state.imageLoaded());
    state.removeRow(state.rowOf(dir.filePath("b.png")));
    EXPECT_FALSE(state.imageLoaded());
    EXPECT_EQ(state.rows().size(), 2u);
}

} // namespace

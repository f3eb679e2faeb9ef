/*
 * Checks the marking arithmetic and the selector state without a window. It covers how a drag's
 * end corner follows the aspect rule and stays inside the display, how display rectangles become
 * image pixels, the median and thresholds behind the edge preview, rotated-copy names and angles,
 * and which row comes next. ShownImage writes a real image, lists it as the only row and loads it,
 * then drives press, move and release on SelectorState. Text reaches a row only on a committed
 * left release.
 */
#include "selector/core/Marking.h"
#include "selector/core/SelectorState.h"
#include "selector/core/Spin.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <random>

using selector::DisplayRect;
using selector::MarkButton;
using selector::SelectorState;

namespace {

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

TEST(MarkingEndCorner, AspectRuleAndClamp)
{
    const struct {
        const char* name;
        QPoint start, pointer;
        bool aspect;
        double ratio;
        double w, h;
        QPoint end;
    } cases[] = {
        {"example ratio 2", {100, 100}, {70, 130}, true, 2.0, 640, 480, {40, 130}},
        {"level pointer", {100, 100}, {300, 100}, true, 2.0, 640, 480, {100, 100}},
        {"level pointer left", {100, 100}, {20, 100}, true, 2.0, 640, 480, {100, 100}},
        {"stops at 640", {600, 100}, {630, 200}, true, 1.0, 640, 480, {640, 200}},
        {"ratio 0.5", {100, 100}, {150, 160}, true, 0.5, 640, 480, {130, 160}},
        {"ratio 0.5 upwards", {100, 100}, {90, 40}, true, 0.5, 640, 480, {70, 40}},
        {"free drag", {10, 10}, {50, 70}, false, 2.0, 640, 480, {50, 70}},
        {"free drag clamped", {10, 10}, {-5, 700}, false, 1.0, 144, 480, {0, 480}},
        {"truncated bounds", {10, 10}, {300, 300}, false, 1.0, 159.84, 480, {159, 300}},
    };
    // With the aspect rule, the end corner's y follows the pointer and its x lies ratio times the
    // height away, on the pointer's side. Start (100, 100), pointer (70, 130) and ratio 2 give
    // height 30 and width 60, so the end x is 40. A level pointer has height 0 and returns the
    // start itself. The display bounds are truncated, so 159.84 clamps to 159.
    for (const auto& c : cases)
        EXPECT_EQ(selector::markingEndCorner(c.start, c.pointer, c.aspect, c.ratio, c.w, c.h), c.end) << c.name;

    // The corners are reordered so that the first is top-left and the second bottom-right.
    const DisplayRect band = selector::normalisedWithinDisplay({100, 100}, {40, 130}, 640, 480);
    EXPECT_EQ(band, (DisplayRect{{40, 100}, {100, 130}}));
}

TEST(ToImageRegion, ScalesAndTruncates)
{
    // Each corner is scaled and truncated on its own. At 0.5, 10 and 11 become 5 and 5.5, which
    // gives width 0. A 144 x 480 display of a 300 x 1000 image maps back to the full image.
    EXPECT_EQ(selector::toImageRegion({{10, 20}, {110, 70}}, 2.0, 2.0), (positivelist::Region{20, 40, 200, 100}));
    EXPECT_EQ(selector::toImageRegion({{10, 10}, {11, 11}}, 0.5, 0.5), (positivelist::Region{5, 5, 0, 0}));
    EXPECT_EQ(selector::toImageRegion({{0, 0}, {144, 480}}, 300.0 / 144.0, 1000.0 / 480.0),
              (positivelist::Region{0, 0, 300, 1000}));
}

TEST(MedianGrey, Table)
{
    EXPECT_EQ(selector::MedianGrey(cv::Mat(10, 10, CV_8UC1, cv::Scalar(100))), 100);
    cv::Mat half(10, 10, CV_8UC1, cv::Scalar(0));
    half.rowRange(5, 10).setTo(255);
    EXPECT_EQ(selector::MedianGrey(half), 255); // "exceeds" is strict: 50 of 100 is not more than half
    EXPECT_EQ(selector::MedianGrey(cv::Mat()), -1);

    // A fixed seed keeps the random sizes and pixels the same on every run.
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        const int rows = 1 + static_cast<int>(random() % 40);
        const int cols = 1 + static_cast<int>(random() % 40);
        cv::Mat image(rows, cols, CV_8UC1);
        cv::randu(image, 0, 256);
        std::vector<uchar> pixels(image.begin<uchar>(), image.end<uchar>());
        // The reference is the element at size / 2 after a partial sort, which is the upper middle
        // for even counts, in line with the strict rule above.
        const std::size_t middle = pixels.size() / 2;
        std::nth_element(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(middle), pixels.end());
        EXPECT_EQ(selector::MedianGrey(image), pixels[middle]) << image.cols << "x" << image.rows;
    }
}

TEST(CannyThresholds, Table)
{
    const struct {
        double median;
        int lower, upper;
    } cases[] = {{100, 67, 133}, {200, 134, 255}, {0, 0, 0}, {255, 170, 255}};
    // The table fits 0.67 and 1.33 times the median, truncated, with the upper value capped at
    // 255: 200 gives 134, and 266 capped to 255.
    for (const auto& c : cases) {
        const auto t = selector::cannyThresholdsFor(c.median);
        EXPECT_EQ(t.lower, c.lower) << c.median;
        EXPECT_EQ(t.upper, c.upper) << c.median;
    }
}

TEST(EdgePreviewSize, FitsAndNeverVanishes)
{
    // Fits inside 160 x 150 and keeps the shape. 320 x 240 scales by 0.5 and 100 x 200 by 0.75 to
    // 75 x 150, while a 1000 x 1 or 1 x 1000 strip keeps one pixel on its short side.
    EXPECT_EQ(selector::edgePreviewSize(320, 240), cv::Size(160, 120));
    EXPECT_EQ(selector::edgePreviewSize(100, 200), cv::Size(75, 150));
    EXPECT_EQ(selector::edgePreviewSize(1000, 1), cv::Size(160, 1));
    EXPECT_EQ(selector::edgePreviewSize(1, 1000), cv::Size(1, 150));
}

TEST(RotatedCopyPath, AngleBeforeTheExtension)
{
    // The angle goes before the last dot of the file name only. A dot in a folder name is not
    // treated as an extension, and the extension keeps its case.
    EXPECT_EQ(selector::rotatedCopyPath("/s/a.png", 10), "/s/a-10.png");
    EXPECT_EQ(selector::rotatedCopyPath("/s/a.JPG", 350), "/s/a-350.JPG");
    EXPECT_EQ(selector::rotatedCopyPath("/s.d/a", 20), "/s.d/a-20");
    // 35 angles from 10 to 350 means one every ten degrees, without 0.
    const auto angles = selector::rotatedCopyAngles();
    ASSERT_EQ(angles.size(), 35u);
    EXPECT_EQ(angles.front(), 10);
    EXPECT_EQ(angles.back(), 350);
}

TEST(NextRowAfter, SkipsTheCopiesJustMade)
{
    const std::vector<selector::ImageRow> rows = {
        {"/a-10.png", ""}, {"/a-20.png", ""}, {"/a.png", ""}, {"/a2-10.png", ""}, {"/b.png", ""}};
    // Starting from /a.png at row 2, rows in the given list are skipped. The next row is 3 when
    // the listed copies lie elsewhere, and 4 when /a2-10.png at row 3 is the one just made. The
    // last row and -1 both give -1.
    EXPECT_EQ(selector::nextRowAfter(rows, 2, {"/a-10.png", "/a-20.png"}), 3);
    EXPECT_EQ(selector::nextRowAfter(rows, 2, {"/a2-10.png"}), 4);
    EXPECT_EQ(selector::nextRowAfter(rows, 4, {}), -1);
    EXPECT_EQ(selector::nextRowAfter(rows, -1, {}), -1);
}

// A state with a shown image of the given size in a one-row list.
struct ShownImage {
    QTemporaryDir dir;
    SelectorState state;
    QString path;
    // A flat grey image of the given pixel type, listed as the only row and loaded, so that drags
    // map through its shown size.
    ShownImage(int width, int height, int type = CV_8UC3)
    {
        path = dir.filePath("img.png");
        cv::Mat image(height, width, type, cv::Scalar::all(120));
        EXPECT_TRUE(cv::imwrite(native(path), image));
        state.setRows({{path, ""}});
        EXPECT_TRUE(state.loadImage(path));
    }
    // Press, move and release with one button; returns how the release ended.
    SelectorState::Release drag(QPoint from, QPoint to, MarkButton button)
    {
        state.pressAt(from, button);
        state.moveTo(to);
        return state.releaseAt(to, button);
    }
};

TEST(Commit, ConvertsToImagePixels)
{
    ShownImage shown(1280, 960);
    // The 1280 x 960 image is shown at 640 x 480, so display pixels double: (10, 20) to (110, 70)
    // becomes 20 40 200 100. The row's text changes, so saved turns false.
    EXPECT_EQ(shown.drag({10, 20}, {110, 70}, MarkButton::Left), SelectorState::Release::Committed);
    EXPECT_EQ(shown.state.rows()[0].regionText, "1  20 40 200 100");
    EXPECT_FALSE(shown.state.saved);
}

TEST(Commit, NoImagePixelsCommitsNothing)
{
    ShownImage shown(320, 240); // shown enlarged: sx = 0.5
    // At scale 0.5, a one-pixel drag truncates to zero width. The release is Empty, no region is
    // kept and saved stays true.
    EXPECT_EQ(shown.drag({10, 10}, {11, 11}, MarkButton::Left), SelectorState::Release::Empty);
    EXPECT_TRUE(shown.state.regions().empty());
    EXPECT_EQ(shown.state.rows()[0].regionText, "");
    EXPECT_TRUE(shown.state.saved);
    EXPECT_FALSE(shown.state.dragging());
}

TEST(Commit, AClickAfterADragOnAnotherImageMarksNothing)
{
    for (const MarkButton button : {MarkButton::Left, MarkButton::Right}) {
        SCOPED_TRACE(button == MarkButton::Left ? "left" : "right");
        ShownImage first(1280, 960);
        ASSERT_EQ(first.drag({10, 20}, {110, 70}, MarkButton::Left), SelectorState::Release::Committed);

        // The same state on another image, clicked once without a move.
        ShownImage other(300, 1000);
        // Copies the whole state from the first image, then replaces the rows and loads another
        // image, so only the press can reset the earlier drag's corners.
        other.state = first.state;
        other.state.setRows({{other.path, ""}});
        ASSERT_TRUE(other.state.loadImage(other.path));
        ASSERT_TRUE(other.state.pressAt({50, 60}, button));
        // Both selection corners sit at the press point rather than at the earlier drag's end.
        EXPECT_EQ(other.state.lastSelectionFirst(), QPoint(50, 60));
        EXPECT_EQ(other.state.lastSelectionSecond(), QPoint(50, 60));
        EXPECT_EQ(other.state.releaseAt({50, 60}, button), SelectorState::Release::Empty);
        EXPECT_FALSE(other.state.dragging());
        EXPECT_TRUE(other.state.regions().empty());
        EXPECT_EQ(other.state.rows()[0].regionText, "");

        // The next drag marks only its own rectangle.
        EXPECT_EQ(other.drag({0, 0}, {72, 240}, MarkButton::Left), SelectorState::Release::Committed);
        EXPECT_EQ(other.state.rows()[0].regionText, "1  0 0 150 500");
    }
}

TEST(Commit, ADragWithoutWidthOrHeightMarksNothing)
{
    ShownImage shown(640, 480);
    // A drag with zero height, or with zero width, is Empty with either button.
    EXPECT_EQ(shown.drag({100, 100}, {300, 100}, MarkButton::Left), SelectorState::Release::Empty);
    EXPECT_EQ(shown.drag({100, 100}, {100, 300}, MarkButton::Right), SelectorState::Release::Empty);
    EXPECT_TRUE(shown.state.regions().empty());
    EXPECT_EQ(shown.state.rows()[0].regionText, "");
    EXPECT_TRUE(shown.state.saved);
}

TEST(Commit, RightRightLeftWritesThreeRegionsInOrder)
{
    ShownImage shown(640, 480);
    // Right releases keep their regions but leave the text empty and saved true. The left release
    // then writes all three in press order at scale 1.
    shown.drag({10, 10}, {20, 30}, MarkButton::Right);
    shown.drag({100, 100}, {150, 120}, MarkButton::Right);
    EXPECT_EQ(shown.state.rows()[0].regionText, "");
    EXPECT_TRUE(shown.state.saved);
    shown.drag({300, 300}, {310, 305}, MarkButton::Left);
    EXPECT_EQ(shown.state.rows()[0].regionText, "3  10 10 10 20  100 100 50 20  300 300 10 5");
    ASSERT_EQ(shown.state.regions().size(), 3u);
    EXPECT_EQ(shown.state.regions()[0].button, MarkButton::Right);
    EXPECT_EQ(shown.state.regions()[2].button, MarkButton::Left);
}

TEST(Commit, NoDragWithoutAnImageAndReleaseOutsideKeepsDragging)
{
    SelectorState empty;
    // With no image loaded, pressAt does not start a drag.
    EXPECT_FALSE(empty.pressAt({10, 10}, MarkButton::Left));

    ShownImage shown(640, 480);
    shown.state.pressAt({10, 10}, MarkButton::Left);
    shown.state.moveTo({700, 50});
    // A release outside the 640 x 480 display is Ignored and the drag goes on. A later release
    // inside commits from the first press: (10, 10) to (50, 50) gives 10 10 40 40.
    EXPECT_EQ(shown.state.releaseAt({700, 50}, MarkButton::Left), SelectorState::Release::Ignored);
    EXPECT_TRUE(shown.state.dragging());
    shown.state.moveTo({50, 50});
    EXPECT_EQ(shown.state.releaseAt({50, 50}, MarkButton::Left), SelectorState::Release::Committed);
    EXPECT_EQ(shown.state.rows()[0].regionText, "1  10 10 40 40");
}

TEST(EdgePreview, EveryImageKindGivesPreviews)
{
    // 8- and 16-bit images with one to four channels. The bright square is 60000 in the 16-bit
    // images and 250 in the 8-bit ones.
    for (int type : {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3}) {
        ShownImage shown(200, 100, type);
        cv::Mat image = shown.state.cleanImage().clone();
        image(cv::Rect(50, 25, 50, 50)).setTo(cv::Scalar::all(type >= CV_16U ? 60000 : 250));
        ASSERT_TRUE(cv::imwrite(native(shown.path), image));
        ASSERT_TRUE(shown.state.loadImage(shown.path));
        shown.state.vectorWidth = 30;
        shown.state.vectorHeight = 20;
        // The display rectangle (80, 40) to (400, 300) covers a 100 x 81 image area. The grey and
        // edge previews are resized to the 30 x 20 vector size, and fitting the area to 160 wide
        // scales it by 1.6, so 81 becomes 129.
        ASSERT_TRUE(shown.state.EdgePreview({{80, 40}, {400, 300}})) << type;
        EXPECT_EQ(shown.state.workingImage().type(), CV_8UC1) << type;
        EXPECT_EQ(shown.state.previews().greyAtVector.size(), QSize(30, 20));
        EXPECT_EQ(shown.state.previews().edgesAtVector.size(), QSize(30, 20));
        EXPECT_EQ(shown.state.previews().fittedEdges.size(), QSize(160, 129)); // a 100 x 81 area
    }
}

TEST(EdgePreview, ThinAreasKeepOnePixel)
{
    ShownImage shown(1000, 100);
    // A display band one pixel high still yields a fitted preview 160 wide and 1 high.
    ASSERT_TRUE(shown.state.EdgePreview({{0, 0}, {640, 1}}));
    EXPECT_EQ(shown.state.previews().fittedEdges.size(), QSize(160, 1));
}

TEST(Spin, RotatesAboutTheRectangleCentreCounterClockwise)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.png");
    cv::Mat image(101, 101, CV_8UC1, cv::Scalar(0));
    const positivelist::Region region{30, 30, 40, 40}; // centre (50, 50)
    // The only bright pixel lies 20 to the right of the rectangle's centre.
    image.at<uchar>(50, 70) = 255;                      // centre + (20, 0)
    const auto copies = selector::writeRotatedCopies(image, path, region);
    ASSERT_EQ(copies.size(), 35u);
    for (const auto& copy : copies) {
        EXPECT_TRUE(copy.written) << copy.angle;
        EXPECT_EQ(copy.path, dir.filePath(QString("a-%1.png").arg(copy.angle)));
    }
    const cv::Mat turned = cv::imread(native(dir.filePath("a-90.png")), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(turned.size(), image.size());
    cv::Point brightest;
    // Turning 90 degrees counter-clockwise, with y growing downward, takes the offset (20, 0) to
    // (0, -20), so the bright pixel ends up above the centre.
    cv::minMaxLoc(turned, nullptr, nullptr, nullptr, &brightest);
    EXPECT_EQ(brightest, cv::Point(50, 30)); // centre + (0, -20)
}

} // namespace

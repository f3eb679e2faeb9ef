// Marks and captions, checked on the pixels of blank views.
#include "detection/Marking.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace detection;

namespace {
// Reads the pixel at column x, row y as four 8-bit channels; it only fits CV_8UC4 views such as
// blankView makes.
cv::Vec4b pixel(const cv::Mat& view, int x, int y) { return view.at<cv::Vec4b>(y, x); }
// Equals blankView's fill, so a pixel still equal to it was not drawn on; its fourth channel of 40
// tells it apart from drawn colours, whose fourth channel is 0.
const cv::Vec4b kBlank(10, 20, 30, 40);
const cv::Vec4b kRed(0, 0, 255, 0), kYellow(0, 255, 255, 0), kGreen(0, 255, 0, 0);
const cv::Vec4b kWhite(255, 255, 255, 0), kBlack(0, 0, 0, 0);
// cv::Mat takes rows first, so the height comes before the width.
cv::Mat blankView(int w = 320, int h = 240) { return cv::Mat(h, w, CV_8UC4, cv::Scalar(10, 20, 30, 40)); }
} // namespace

// The table sets the band edges: -0.2 itself is Medium and anything below it is Low; 0.2 itself is
// High and 0.19 is still Medium.
TEST(Marking, BandsAndColours)
{
    const struct {
        double weight;
        ConfidenceBand band;
        cv::Vec4b colour;
    } cases[] = {
        {-0.2000001, ConfidenceBand::Low, kRed},   {-5.0, ConfidenceBand::Low, kRed},
        {-0.2, ConfidenceBand::Medium, kYellow},   {0.0, ConfidenceBand::Medium, kYellow},
        {0.19, ConfidenceBand::Medium, kYellow},   {0.2, ConfidenceBand::High, kGreen},
        {3.7, ConfidenceBand::High, kGreen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(confidenceBand(c.weight), c.band) << c.weight;
        // The converted Scalar is compared in all four channels, so the colour's fourth channel
        // must be 0 as well.
        EXPECT_EQ(cv::Vec4b(bandColour(c.band)), c.colour) << c.weight;
    }
}

TEST(Marking, RectangleInTheCallersColourAndTheDotInBothStyles)
{
    const cv::Rect r(40, 30, 50, 60);
    for (const bool white : {true, false}) {
        for (const DotStyle style : {DotStyle::Inside, DotStyle::Corner}) {
            cv::Mat view = blankView();
            ASSERT_TRUE(drawDetectionMarks(view, r, 0.5, rectangleColour(white), style));
            const cv::Vec4b edge = white ? kWhite : kBlack;
            // Rectangle: one pixel wide on its outline, nothing inside or outside.
            EXPECT_EQ(pixel(view, 40, 30), edge);
            // For Rect(40, 30, 50, 60) the outline covers columns 40 and 89 and rows 30 and 89, so
            // these four points lie on its top-left corner, top, left and right edges.
            EXPECT_EQ(pixel(view, 60, 30), edge);
            EXPECT_EQ(pixel(view, 40, 60), edge);
            EXPECT_EQ(pixel(view, 89, 50), edge);
            // One pixel in from the corner, one to its left and one above the top edge must all be
            // untouched.
            EXPECT_EQ(pixel(view, 41, 31), kBlank);
            EXPECT_EQ(pixel(view, 39, 30), kBlank);
            EXPECT_EQ(pixel(view, 60, 29), kBlank);

            // For this rectangle, Inside puts the dot at (88, 88) with radius 4, and Corner puts
            // it at (89, 89) with radius 2.
            const Dot dot = dotFor(r, style);
            const int inset = style == DotStyle::Inside ? 2 : 1;
            const int radius = style == DotStyle::Inside ? 4 : 2;
            EXPECT_EQ(dot.centre, cv::Point(r.x + r.width - inset, r.y + r.height - inset));
            EXPECT_EQ(dot.radius, radius);
            EXPECT_EQ(pixel(view, dot.centre.x, dot.centre.y), kGreen);
            EXPECT_EQ(pixel(view, dot.centre.x - radius, dot.centre.y), kGreen);   // filled out to the radius
            EXPECT_EQ(pixel(view, dot.centre.x, dot.centre.y - radius), kGreen);
            // ... and no further (one row or column in from the rectangle's outline).
            EXPECT_EQ(pixel(view, dot.centre.x - radius - 1, dot.centre.y - 1), kBlank);
            // Moving one row or column off the axis keeps these probes off the rectangle's
            // outline, which would be white or black rather than blank.
            EXPECT_EQ(pixel(view, dot.centre.x - 1, dot.centre.y - radius - 1), kBlank);
        }
    }
}

// With Rect(100, 100, 40, 40) an Inside dot is centred at (138, 138), so that pixel takes the band
// colour; -0.2 and 0.2 check the edges from the band table.
TEST(Marking, DotColourFollowsTheWeight)
{
    const cv::Rect r(100, 100, 40, 40);
    for (const auto& [weight, colour] : {std::pair{-0.3, kRed}, std::pair{-0.2, kYellow}, std::pair{0.2, kGreen}}) {
        cv::Mat view = blankView();
        ASSERT_TRUE(drawDetectionMarks(view, r, weight, rectangleColour(true), DotStyle::Inside));
        EXPECT_EQ(pixel(view, 138, 138), colour) << weight;
    }
}

TEST(Marking, MarkAtTheBottomRightCornerIsClipped)
{
    cv::Mat view = blankView();
    // The Inside dot sits at (318, 238) with radius 4, so part of it falls past column 319 and row
    // 239.
    const cv::Rect r(280, 200, 40, 40); // ends exactly at the view's edges
    ASSERT_TRUE(drawDetectionMarks(view, r, -1.0, rectangleColour(true), DotStyle::Inside));
    EXPECT_EQ(pixel(view, 319, 239), kRed);  // the dot's lower-right quarter lies outside
    // Four columns left of the centre is the dot's leftmost filled pixel, still inside the view.
    EXPECT_EQ(pixel(view, 314, 238), kRed);
    EXPECT_EQ(pixel(view, 280, 200), kWhite);
    EXPECT_EQ(pixel(view, 300, 200), kWhite);

    cv::Mat beyond = blankView();
    // A rectangle lying wholly outside the view still counts as success but must change no pixel.
    EXPECT_TRUE(drawDetectionMarks(beyond, cv::Rect(400, 300, 30, 30), 0.0, rectangleColour(true), DotStyle::Corner));
    // reshape(1) splits the channels so countNonZero, which takes one channel only, compares every
    // channel of every pixel.
    EXPECT_EQ(cv::countNonZero(beyond.reshape(1) != cv::Mat(blankView()).reshape(1)), 0);
}

// OpenCV's drawing refuses a five-channel image; the calls must return a failed Outcome with a
// message rather than throw out of the test.
TEST(Marking, ImagesOpenCvCannotDrawIntoFailWithoutThrowing)
{
    cv::Mat fiveChannels(20, 20, CV_8UC(5), cv::Scalar::all(0));
    const Outcome marks =
        drawDetectionMarks(fiveChannels, cv::Rect(1, 1, 5, 5), 0.0, rectangleColour(true), DotStyle::Inside);
    const Outcome caption = drawCaption(fiveChannels, "x", CaptionLayout::Small);
    EXPECT_FALSE(marks);
    EXPECT_FALSE(marks.message.empty());
    EXPECT_FALSE(caption);
}

// The name before the blank is the file name without its .xml, whatever the slashes; a.x and abc
// give an empty name; the factor is printed with six decimals and non-ASCII names come out as
// UTF-8.
TEST(Caption, TextTable)
{
    const struct {
        QString cascade;
        double scaleFactor;
        int neighbours;
        std::string expected;
    } cases[] = {
        {"C:\\c\\faces.xml", 1.05, 2, "faces SF=1.050000 N=2"},
        {"D:/cascades/faces.xml", 1.05, 2, "faces SF=1.050000 N=2"},
        {"a.x", 1.05, 2, " SF=1.050000 N=2"},
        {"C:\\c\\abc", 1.05, 2, " SF=1.050000 N=2"},
        {"faces.xml", 1.15, 12, "faces SF=1.150000 N=12"},
        {"", 1.1, 3, " SF=1.100000 N=3"},
        {QStringLiteral("/k/Gesicht\u00e4.xml"), 1.1, 3, "Gesicht\xc3\xa4 SF=1.100000 N=3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captionText(c.cascade, c.scaleFactor, c.neighbours), c.expected) << c.cascade.toStdString();
    EXPECT_EQ(cascadeName("D:/rec\\x/faces.xml"), "faces");
}

TEST(Caption, NumbersIgnoreACommaLocale)
{
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    }
    if (!comma)
        GTEST_SKIP() << "this machine has no locale with a decimal comma";
    const std::string caption = captionText("faces.xml", 1.05, 2);
    // The locale is put back before the check, so a failed expectation does not leave later tests
    // with a decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(caption, "faces SF=1.050000 N=2");
}

TEST(Caption, BandAndTextOnTheSmallView)
{
    cv::Mat view = blankView();
    const std::string caption = captionText("C:\\c\\faces.xml", 1.05, 2);
    ASSERT_TRUE(drawCaption(view, caption, CaptionLayout::Small));
    int b = 0;
    const cv::Size t = cv::getTextSize(caption, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &b);
    // The band's rows come from the font's size at scale 1.0: from 234 minus the text height down
    // to 236 plus the baseline, clamped to the last row, 239.
    const int top = 234 - t.height, bottom = std::min(236 + b, 239);
    // This keeps top - 1 a valid row and keeps row 230 inside the band, so the blank pixel at (4,
    // 230) shows that the band starts at column 5.
    ASSERT_GT(top, 200);
    // Outside the band the view is untouched; inside it is black or white text.
    EXPECT_EQ(pixel(view, 4, 230), kBlank);
    EXPECT_EQ(pixel(view, 100, top - 1), kBlank);
    // Below the band there is only a row to check when the clamp to 239 did not apply.
    if (236 + b < 239) {
        EXPECT_EQ(pixel(view, 100, 236 + b + 1), kBlank);
    }
    EXPECT_EQ(pixel(view, 319, top), kBlack);   // the band runs to the right edge
    EXPECT_EQ(pixel(view, 319, bottom), kBlack);
    EXPECT_EQ(pixel(view, 5, top), kBlack);
    int white = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 5; x < 320; ++x) {
            const cv::Vec4b p = pixel(view, x, y);
            ASSERT_TRUE(p == kBlack || p == kWhite) << x << "," << y;
            white += p == kWhite;
        }
    }
    // More than 20 white pixels shows that text was actually drawn into the band, not just the
    // black fill.
    EXPECT_GT(white, 20);
    // The text sits at (5, 236) at scale 0.75: its white pixels lie in the band's left part.
    for (int y = top; y <= bottom; ++y)
        for (int x = 200; x < 320; ++x)
            EXPECT_EQ(pixel(view, x, y), kBlack);
}

// On the large layout the band takes fixed rows 465 to 479 and columns 5 to 639, so these probes
// need no font sizes.
TEST(Caption, BandAndTextOnTheLargeView)
{
    cv::Mat view = blankView(640, 480);
    ASSERT_TRUE(drawCaption(view, captionText("faces.xml", 1.15, 12), CaptionLayout::Large));
    EXPECT_EQ(pixel(view, 4, 470), kBlank);
    EXPECT_EQ(pixel(view, 100, 464), kBlank);
    EXPECT_EQ(pixel(view, 5, 465), kBlack);
    EXPECT_EQ(pixel(view, 639, 465), kBlack);
    EXPECT_EQ(pixel(view, 639, 479), kBlack);
    int white = 0;
    for (int y = 465; y < 480; ++y) {
        for (int x = 5; x < 640; ++x) {
            const cv::Vec4b p = pixel(view, x, y);
            ASSERT_TRUE(p == kBlack || p == kWhite) << x << "," << y;
            white += p == kWhite;
        }
    }
    EXPECT_GT(white, 20);
}

// Making a view of a frame: scaled, four channels, and its grey copy.
#include "detection/Detection.h"
#include "detection/testing/Samples.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

using namespace detection;

// Each case checks that makeView gives an 8-bit four-channel image at the asked size, with the
// frame's own size for an empty one, and an 8-bit grey copy of it. Both must equal, to the last
// value, a linear resize followed by a conversion to BGRA.
TEST(MakeView, ScalesConvertsAndMakesTheGreyCopy)
{
    const cv::Mat colour = samples::drawnFace(); // 320 x 240, BGR
    cv::Mat grey, bgra;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(colour, bgra, cv::COLOR_BGR2BGRA);
    const struct {
        const char* name;
        cv::Mat frame;
        cv::Size size;
        cv::Size expected;
    } cases[] = {
        {"colour up", colour, {640, 480}, {640, 480}},
        {"colour down", colour, {160, 120}, {160, 120}},
        {"colour kept", colour, {}, {320, 240}},
        {"grey", grey, {640, 480}, {640, 480}},
        {"four channels", bgra, {320, 240}, {320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewImages view;
        ASSERT_TRUE(makeView(c.frame, c.size, view));
        EXPECT_EQ(view.image.size(), c.expected);
        EXPECT_EQ(view.image.type(), CV_8UC4);
        EXPECT_EQ(view.grey.size(), c.expected);
        EXPECT_EQ(view.grey.type(), CV_8UC1);

        // What the analyzer's run did itself: INTER_LINEAR into the view, then BGRA.
        cv::Mat scaled, expected, expectedGrey;
        cv::resize(c.frame, scaled, c.expected, 0, 0, cv::INTER_LINEAR);
        // A frame that already has four channels is used as it is after resizing; one channel and
        // three channels each get their own conversion code.
        const int code = scaled.channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA;
        if (scaled.channels() == 4)
            expected = scaled;
        else
            cv::cvtColor(scaled, expected, code);
        // The grey copy is expected from the BGRA image, with the fourth channel ignored by the
        // conversion.
        cv::cvtColor(expected, expectedGrey, cv::COLOR_BGR2GRAY);
        EXPECT_EQ(cv::norm(view.image, expected, cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(view.grey, expectedGrey, cv::NORM_INF), 0.0);
    }
}

// A second frame of the same size must land in the same buffers, so no image is allocated per
// frame.
TEST(MakeView, ReusesItsImagesFromFrameToFrame)
{
    ViewImages view;
    ASSERT_TRUE(makeView(samples::drawnFace(), {320, 240}, view));
    const uchar* image = view.image.data;
    const uchar* grey = view.grey.data;
    ASSERT_TRUE(makeView(samples::drawnFace(5, 0), {320, 240}, view));
    EXPECT_EQ(view.image.data, image);
    EXPECT_EQ(view.grey.data, grey);
}

TEST(MakeView, FramesOpenCvCannotTakeFailWithoutThrowing)
{
    // An empty frame and a two-channel frame, which neither the grey nor the BGR conversion
    // accepts, must give a false outcome with a message rather than an exception.
    const cv::Mat frames[] = {cv::Mat(), cv::Mat(48, 64, CV_8UC2, cv::Scalar::all(1))};
    for (const cv::Mat& frame : frames) {
        ViewImages view;
        const Outcome outcome = makeView(frame, {320, 240}, view);
        EXPECT_FALSE(outcome);
        EXPECT_FALSE(outcome.message.empty());
    }
}

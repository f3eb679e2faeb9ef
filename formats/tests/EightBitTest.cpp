/*
 * Checks eightbit::toEightBit in four ways: how each pixel depth maps to 0..255, how each Channels
 * layout reshapes a pixel, which channel counts a colour layout refuses, and when the input's own
 * buffer comes back shared. row builds a one-row input of a chosen depth and channel count.
 * valuesOf flattens any result into interleaved ints, and sameBytes compares two continuous
 * buffers byte for byte.
 */
#include "formats/EightBit.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using eightbit::Channels;

// One row of `values` in `depth`, one channel, or the same plane in each of `channels`.
cv::Mat row(int depth, const std::vector<double>& values, int channels = 1)
{
    // Values start as doubles and pass through convertTo, which rounds and saturates, so each case
    // value must already fit its depth to reach toEightBit as written.
    cv::Mat_<double> exact(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        exact(0, static_cast<int>(i)) = values[i];
    cv::Mat plane;
    exact.convertTo(plane, depth);
    // Every plane is the same, so all channels of a pixel hold one value and the expected list
    // only needs repeating per channel.
    const std::vector<cv::Mat> planes(static_cast<std::size_t>(channels), plane);
    cv::Mat image;
    cv::merge(planes, image);
    return image;
}

bool sameBytes(const cv::Mat& a, const cv::Mat& b)
{
    // A non-continuous matrix makes this false, since std::equal walks datastart to dataend as one
    // block.
    return a.type() == b.type() && a.size() == b.size() && a.isContinuous() && b.isContinuous() &&
           std::equal(a.datastart, a.dataend, b.datastart);
}

std::vector<int> valuesOf(const cv::Mat& image)
{
    cv::Mat wide;
    // reshape(1, 1) flattens to one single-channel row with channels interleaved, so a two-pixel
    // BGR image gives six ints in B, G, R order.
    image.reshape(1, 1).convertTo(wide, CV_32S);
    return std::vector<int>(wide.begin<int>(), wide.end<int>());
}

const Channels kAllChannels[] = {Channels::Kept, Channels::Grey, Channels::Bgr, Channels::Bgra};

TEST(EightBit, EverySixteenBitValueBecomesTheNearestOf257Steps)
{
    cv::Mat all(1, 65536, CV_16UC1);
    for (int v = 0; v < 65536; ++v)
        all.at<ushort>(0, v) = static_cast<ushort>(v);
    const cv::Mat eight = eightbit::toEightBit(all, Channels::Kept);
    ASSERT_EQ(eight.type(), CV_8UC1);
    int wrong = 0;
    // At the first step, v = 128 gives 256 / 257 = 0 and v = 129 gives 1; at the top, 65535 gives
    // 255.
    for (int v = 0; v < 65536; ++v) {
        const int expected = (v + 128) / 257; // round(v / 257): v / 257 is never a half
        // Every wrong value is counted, but only the first five are reported, so a systematic
        // error does not flood the output.
        if (eight.at<uchar>(0, v) != expected && ++wrong <= 5)
            ADD_FAILURE() << v << " became " << int(eight.at<uchar>(0, v)) << ", not " << expected;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(eight.at<uchar>(0, 0), 0);
    EXPECT_EQ(eight.at<uchar>(0, 65535), 255);
}

struct DepthCase {
    const char* name;
    int depth;
    std::vector<double> values;
    std::vector<int> expected;
};

class EightBitDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EightBitDepth, GreyAndColourImagesFollowTheRule)
{
    const DepthCase& c = GetParam();
    // Each case runs as grey, BGR and BGRA; Kept keeps the channel count, so the result type
    // follows the input.
    for (int channels : {1, 3, 4}) {
        const cv::Mat image = row(c.depth, c.values, channels);
        ASSERT_EQ(image.depth(), c.depth);
        // A deep copy taken before the call shows afterwards that the input's bytes were not
        // written.
        const cv::Mat before = image.clone();
        const cv::Mat eight = eightbit::toEightBit(image, Channels::Kept);
        ASSERT_EQ(eight.type(), CV_MAKETYPE(CV_8U, channels)) << channels;
        std::vector<int> expected;
        for (int value : c.expected)
            expected.insert(expected.end(), static_cast<std::size_t>(channels), value);
        EXPECT_EQ(valuesOf(eight), expected) << channels << " channels";
        EXPECT_TRUE(sameBytes(image, before)) << "the input is left as it was";
    }
}

// CV_16U divides by 257 and rounds: 128 gives 0, 129 gives 1, 25828 gives 100, 65406 gives 254 and
// 65407 gives 255. Signed depths clamp negatives to 0 and large values to 255, and float depths
// also round, so 0.4 gives 0, 0.6 gives 1 and 100.7 gives 101.
INSTANTIATE_TEST_SUITE_P(
    Depths, EightBitDepth,
    ::testing::Values(
        DepthCase{"Unsigned8AsItIs", CV_8U, {0, 7, 128, 255}, {0, 7, 128, 255}},
        DepthCase{"Unsigned16By257", CV_16U, {0, 128, 129, 386, 257 * 100 + 128, 257 * 100 + 129, 65406, 65407, 65535},
                  {0, 0, 1, 2, 100, 101, 254, 255, 255}},
        DepthCase{"Signed8Saturates", CV_8S, {-128, -1, 0, 100, 127}, {0, 0, 0, 100, 127}},
        DepthCase{"Signed16Saturates", CV_16S, {-32768, -50, 0, 200, 255, 256, 32767}, {0, 0, 0, 200, 255, 255, 255}},
        DepthCase{"Signed32Saturates", CV_32S, {-100000, -1, 0, 99, 300, 1000000}, {0, 0, 0, 99, 255, 255}},
        DepthCase{"Float16RoundsAndSaturates", CV_16F, {-2, 0.25, 0.75, 100, 1000}, {0, 0, 1, 100, 255}},
        DepthCase{"Float32RoundsAndSaturates", CV_32F, {-3e38, -3, 0.4, 0.6, 100.7, 254.9, 300, 1e9, 1e10, 3e38},
                  {0, 0, 0, 1, 101, 255, 255, 255, 255, 255}},
        DepthCase{"Float64RoundsAndSaturates", CV_64F, {-1e300, -3, 0.4, 0.6, 1.0, 100.2, 1e10, 1e300},
                  {0, 0, 0, 1, 1, 100, 255, 255}}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

struct ChannelCase {
    const char* name;
    std::vector<double> pixel; // one 8-bit pixel, a value a channel
    Channels channels;
    bool refused;
    std::vector<int> expected; // the pixel after, a value a channel
};

class EightBitChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(EightBitChannels, PixelAfterConversion)
{
    const ChannelCase& c = GetParam();
    std::vector<cv::Mat> planes;
    for (double value : c.pixel)
        planes.emplace_back(2, 3, CV_8UC1, cv::Scalar(value));
    cv::Mat image;
    cv::merge(planes, image);

    if (c.refused) {
        EXPECT_THROW(eightbit::toEightBit(image, c.channels), cv::Exception);
        return;
    }
    const cv::Mat eight = eightbit::toEightBit(image, c.channels);
    // The length of the expected pixel sets the channel count the result must have.
    ASSERT_EQ(eight.type(), CV_MAKETYPE(CV_8U, static_cast<int>(c.expected.size())));
    ASSERT_EQ(eight.size(), image.size());
    std::vector<int> expected;
    for (int i = 0; i < eight.rows * eight.cols; ++i)
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(valuesOf(eight), expected);
}

// Grey results are 255 times the usual luma weights, rounded: 76 for red, 150 for green and 29 for
// blue, with alpha playing no part. With two or five channels, Grey takes channel 0 and the colour
// layouts are refused. An added alpha is 255; an existing alpha is kept.
INSTANTIATE_TEST_SUITE_P(
    Layouts, EightBitChannels,
    ::testing::Values(
        ChannelCase{"GreyKept", {90}, Channels::Kept, false, {90}},
        ChannelCase{"GreyToGrey", {90}, Channels::Grey, false, {90}},
        ChannelCase{"GreyToBgr", {90}, Channels::Bgr, false, {90, 90, 90}},
        ChannelCase{"GreyToBgra", {90}, Channels::Bgra, false, {90, 90, 90, 255}},
        ChannelCase{"TwoKeepChannelZero", {7, 200}, Channels::Kept, false, {7}},
        ChannelCase{"TwoToGreyTakeChannelZero", {7, 200}, Channels::Grey, false, {7}},
        ChannelCase{"TwoRefusedAsBgr", {7, 200}, Channels::Bgr, true, {}},
        ChannelCase{"TwoRefusedAsBgra", {7, 200}, Channels::Bgra, true, {}},
        ChannelCase{"RedKept", {0, 0, 255}, Channels::Kept, false, {0, 0, 255}},
        ChannelCase{"RedToGrey", {0, 0, 255}, Channels::Grey, false, {76}},
        ChannelCase{"GreenToGrey", {0, 255, 0}, Channels::Grey, false, {150}},
        ChannelCase{"BgrAsItIs", {1, 2, 3}, Channels::Bgr, false, {1, 2, 3}},
        ChannelCase{"BgrToBgra", {1, 2, 3}, Channels::Bgra, false, {1, 2, 3, 255}},
        ChannelCase{"BgraKept", {255, 0, 0, 0}, Channels::Kept, false, {255, 0, 0, 0}},
        ChannelCase{"BlueBgraToGrey", {255, 0, 0, 0}, Channels::Grey, false, {29}},
        ChannelCase{"BgraToBgrDropsAlpha", {10, 20, 30, 0}, Channels::Bgr, false, {10, 20, 30}},
        ChannelCase{"BgraKeepsItsAlpha", {10, 20, 30, 0}, Channels::Bgra, false, {10, 20, 30, 0}},
        ChannelCase{"FiveKept", {60, 255, 0, 9, 8}, Channels::Kept, false, {60, 255, 0, 9, 8}},
        ChannelCase{"FiveToGreyTakeChannelZero", {60, 255, 0, 9, 8}, Channels::Grey, false, {60}},
        ChannelCase{"FiveRefusedAsBgr", {60, 255, 0, 9, 8}, Channels::Bgr, true, {}},
        ChannelCase{"FiveRefusedAsBgra", {60, 255, 0, 9, 8}, Channels::Bgra, true, {}}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

TEST(EightBit, DeepImagesAreConvertedLikeTheirEightBitForm)
{
    // A fixed seed makes the random image the same on every run.
    cv::RNG generator(20240611);
    for (int count = 1; count <= 5; ++count) {
        cv::Mat deep(24, 32, CV_16UC(count));
        generator.fill(deep, cv::RNG::UNIFORM, 0, 65536);
        cv::Mat eight;
        // This is the reference 8-bit form, since convertTo scales by 1/257 and rounds, the rule
        // the depth cases check. toEightBit on the deep image must therefore equal toEightBit on
        // this one.
        deep.convertTo(eight, CV_8U, 1.0 / 257.0);
        for (const Channels channels : kAllChannels) {
            const bool colour = channels == Channels::Bgr || channels == Channels::Bgra;
            // These are the same refusals as in the channel cases: two or five channels asked for
            // as BGR or BGRA.
            const bool refused = colour && (count == 2 || count == 5);
            if (refused) {
                EXPECT_THROW(eightbit::toEightBit(deep, channels), cv::Exception) << count;
                continue;
            }
            const cv::Mat fromDeep = eightbit::toEightBit(deep, channels);
            const cv::Mat fromEight = eightbit::toEightBit(eight, channels);
            EXPECT_TRUE(sameBytes(fromDeep, fromEight)) << count << " channels, layout " << static_cast<int>(channels);
        }
    }
}

TEST(EightBit, AnImageAlreadyInItsFormIsSharedAndOthersAreNew)
{
    const cv::Mat grey(4, 4, CV_8UC1, cv::Scalar(5));
    const cv::Mat bgr(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    const cv::Mat bgra(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    // When the input already has the form asked for, the result shares its data pointer instead of
    // copying.
    EXPECT_EQ(eightbit::toEightBit(grey, Channels::Kept).data, grey.data);
    EXPECT_EQ(eightbit::toEightBit(grey, Channels::Grey).data, grey.data);
    EXPECT_EQ(eightbit::toEightBit(bgr, Channels::Kept).data, bgr.data);
    EXPECT_EQ(eightbit::toEightBit(bgr, Channels::Bgr).data, bgr.data);
    EXPECT_EQ(eightbit::toEightBit(bgra, Channels::Bgra).data, bgra.data);

    // BGR to BGRA needs a new buffer, and writing into it must leave the source pixel (1, 2, 3) as
    // it was.
    cv::Mat made = eightbit::toEightBit(bgr, Channels::Bgra);
    EXPECT_NE(made.data, bgr.data);
    made.setTo(cv::Scalar::all(200));
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
}

TEST(EightBit, EmptyGivesEmpty)
{
    for (const Channels channels : kAllChannels)
        EXPECT_TRUE(eightbit::toEightBit(cv::Mat(), channels).empty()) << static_cast<int>(channels);
    EXPECT_TRUE(eightbit::toGrey8(cv::Mat()).empty());
}

TEST(EightBit, AViewIntoALargerImageIsConvertedAlone)
{
    // The 4x5 view at (2, 3) holds 200, 100 and 50 times 257, and the surround is zero, so the
    // view is not continuous.
    cv::Mat deep(10, 10, CV_16UC3, cv::Scalar::all(0));
    deep(cv::Rect(2, 3, 4, 5)).setTo(cv::Scalar(257 * 200, 257 * 100, 257 * 50));
    const cv::Mat eight = eightbit::toEightBit(deep(cv::Rect(2, 3, 4, 5)), Channels::Bgra);
    ASSERT_EQ(eight.size(), cv::Size(4, 5));
    // The view's last pixel, row 4 and column 3, must come out as (200, 100, 50) with alpha 255.
    EXPECT_EQ(valuesOf(eight.row(4).col(3)), (std::vector<int>{200, 100, 50, 255}));
    // No zero byte in any channel means no pixel from the zero surround leaked into the result.
    EXPECT_EQ(cv::countNonZero(eight.reshape(1) == 0), 0);
}

} // namespace

// The watershed segmentation against an independent Python reference, its edge cases, and
// inputs the worker may hand it.
#include "multianalyzer/core/Segmentation.h"
#include "tools/synth/Synth.h"

#include <QProcess>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace {

using nimbrel::SegmentationThresholds;

// Four white discs of radius 36 on black that touch their neighbours.
cv::Mat touchingDiscs()
{
    // The centres are 72 apart, twice the radius, so each filled disc ends on the row or column
    // where its neighbour begins (x 160, y 120). That joins the four discs into one white blob,
    // which the segmentation is still expected to split into four regions.
    cv::Mat image = cv::Mat::zeros(240, 320, CV_8UC3);
    for (const cv::Point centre : {cv::Point(124, 84), cv::Point(196, 84), cv::Point(124, 156), cv::Point(196, 156)})
        cv::circle(image, centre, 36, cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_8);
    return image;
}

// A false return fails the calling test and reports SegmentFrame's error text. The output is still
// returned, so the caller's checks run too.
cv::Mat segment(const cv::Mat& frame, const SegmentationThresholds& thresholds = {})
{
    cv::Mat segmented;
    std::string error;
    EXPECT_TRUE(nimbrel::SegmentFrame(thresholds, frame, segmented, error)) << error;
    return segmented;
}

bool identical(const cv::Mat& a, const cv::Mat& b)
{
    // reshape(1) turns every channel into its own column, so one countNonZero over the != mask
    // compares all channels. Size and type are checked first, so the mask is only built for
    // matching images.
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

// With the same single-channel view, a pixel counts as lit if any one of its channels is non-zero.
bool allBlack(const cv::Mat& image) { return cv::countNonZero(image.reshape(1)) == 0; }

// This reads each pixel as Vec3b, so it expects a three-channel 8-bit image, which the segmenter's
// output is checked to be.
std::set<std::tuple<int, int, int>> coloursOf(const cv::Mat& image)
{
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const auto p = image.at<cv::Vec3b>(y, x);
            if (p != cv::Vec3b(0, 0, 0))
                colours.insert({p[0], p[1], p[2]});
        }
    return colours;
}

struct ReferenceCase {
    const char* name;
    // The cases in the table below use lambdas without captures, which convert to this plain
    // function pointer.
    cv::Mat (*make)();
    SegmentationThresholds thresholds;
};

cv::Mat texturedBackground()
{
    cv::Mat bgr;
    // The background is converted to BGR so that this case, like the disc case, hands both sides a
    // three-channel image.
    cv::cvtColor(synth::background(7, cv::Size(320, 240)), bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

// The alpha and grey cases check that four-channel and one-channel inputs come out byte-identical
// to the reference, just as the BGR cases do.
const ReferenceCase kReferenceCases[] = {
    {"TouchingDiscs", &touchingDiscs, {}},
    // A low peaks threshold gives the texture many regions.
    {"TexturedBackground", &texturedBackground, {40, 255, 0.1, 1.0}},
    {"DiscsWithAlpha",
     [] {
         cv::Mat bgra;
         cv::cvtColor(touchingDiscs(), bgra, cv::COLOR_BGR2BGRA);
         return bgra;
     },
     {}},
    {"GreyDiscs",
     [] {
         cv::Mat grey;
         cv::cvtColor(touchingDiscs(), grey, cv::COLOR_BGR2GRAY);
         return grey;
     },
     {}},
};

// The reference runs once for every case (starting Python costs more than segmenting).
class SegmentationAgainstReference : public ::testing::TestWithParam<ReferenceCase> {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        // The script takes one flat list: its own path, then for each case an input path, a
        // reference path and four thresholds. The thresholds are printed with 17 significant
        // digits, so every double reaches Python unchanged.
        QStringList arguments{QStringLiteral(VORANDEL_SOURCE_DIR "/multianalyzer/tests/segment_reference.py")};
        for (const ReferenceCase& c : kReferenceCases) {
            const QString input = s_folder->filePath(QString("%1.png").arg(c.name));
            // A failed write stops setup before Python starts, so s_pythonRan stays false and
            // every case fails with empty output.
            if (!cv::imwrite(input.toStdString(), c.make()))
                return;
            const SegmentationThresholds& t = c.thresholds;
            arguments << input << s_folder->filePath(QString("%1-reference.png").arg(c.name))
                      << QString::number(t.binaryThreshold, 'g', 17) << QString::number(t.binarySetTo, 'g', 17)
                      << QString::number(t.peaksThreshold, 'g', 17) << QString::number(t.peaksSetTo, 'g', 17);
        }
        QProcess python;
        // Merged channels put stderr into the saved output, so a failure message shows the
        // script's errors as well.
        python.setProcessChannelMode(QProcess::MergedChannels);
        python.start("/usr/bin/python3", arguments);
        // A timeout after 120 seconds, a crash or a non-zero exit code all count as the script not
        // having run.
        s_pythonRan = python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit
                      && python.exitCode() == 0;
        s_pythonOutput = python.readAll().toStdString();
    }
    // Resetting the pointer removes the temporary folder along with every input and reference
    // image.
    static void TearDownTestSuite() { s_folder.reset(); }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline bool s_pythonRan = false;
    static inline std::string s_pythonOutput;
};

TEST_P(SegmentationAgainstReference, OutputIsByteIdenticalToThePythonReference)
{
    // One Python run serves every case, so a failed run fails them all here, printing its output.
    ASSERT_TRUE(s_pythonRan) << s_pythonOutput;
    const ReferenceCase& c = GetParam();
    const cv::Mat reference =
        cv::imread(s_folder->filePath(QString("%1-reference.png").arg(c.name)).toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(reference.empty());
    // Read back from the same file, so both sides see exactly the bytes written.
    const cv::Mat input =
        cv::imread(s_folder->filePath(QString("%1.png").arg(c.name)).toStdString(), cv::IMREAD_UNCHANGED);
    const cv::Mat ours = segment(input, c.thresholds);
    ASSERT_EQ(ours.type(), CV_8UC3);
    EXPECT_TRUE(identical(ours, reference));
    // This guards against a case passing trivially because both sides produced a nearly black
    // image.
    EXPECT_GE(coloursOf(ours).size(), 4u) << "the case should have several regions";
}

INSTANTIATE_TEST_SUITE_P(Images, SegmentationAgainstReference, ::testing::ValuesIn(kReferenceCases),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Segmentation, TheFirstColoursAreThoseOfTheCRuntimeGenerator)
{
    // The first three region colours are pinned in order; the disc test below relies on the
    // regions taking the leading colours.
    const auto colours = nimbrel::regionColours(3);
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], cv::Vec3b(126, 219, 80));
    EXPECT_EQ(colours[1], cv::Vec3b(254, 193, 69));
    EXPECT_EQ(colours[2], cv::Vec3b(192, 238, 119));
}

TEST(Segmentation, TouchingDiscsBecomeFourRegionsInTheFirstFourColours)
{
    const cv::Mat segmented = segment(touchingDiscs());
    std::set<std::tuple<int, int, int>> expected;
    // The four regions must use exactly the first four colours, no more and no others; which disc
    // gets which colour is not checked.
    for (const auto& c : nimbrel::regionColours(4))
        expected.insert({c[0], c[1], c[2]});
    EXPECT_EQ(coloursOf(segmented), expected);
    // The disc centres lie in regions, the far corner in the background.
    EXPECT_NE(segmented.at<cv::Vec3b>(84, 124), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(segmented.at<cv::Vec3b>(235, 5), cv::Vec3b(0, 0, 0));
}

TEST(Segmentation, TwoCallsGiveTheSameBytes)
{
    const cv::Mat frame = touchingDiscs();
    // Both calls must give the same bytes, so the colours given to regions cannot vary from one
    // call to the next.
    EXPECT_TRUE(identical(segment(frame), segment(frame)));
}

struct ThresholdCase {
    const char* name;
    SegmentationThresholds thresholds;
    bool black; // otherwise the output equals the default thresholds' output
};

class SegmentationThresholdTable : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(SegmentationThresholdTable, OutputFollowsTheThresholds)
{
    const cv::Mat frame = touchingDiscs();
    const cv::Mat output = segment(frame, GetParam().thresholds);
    ASSERT_EQ(output.size(), frame.size());
    if (GetParam().black)
        EXPECT_TRUE(allBlack(output));
    else
        EXPECT_TRUE(identical(output, segment(frame)));
}

// A binary threshold of 120 gives the same output as the default 40, so under Otsu that value
// plays no part. A Set To of zero or below, a peaks threshold of 1 or more or NaN, and a peaks Set
// To below one half each leave the whole frame black.
INSTANTIATE_TEST_SUITE_P(
    Edges, SegmentationThresholdTable,
    ::testing::Values(ThresholdCase{"OtsuIgnoresTheBinaryThreshold", {120, 255, 0.4, 1.0}, false},
                      ThresholdCase{"BinarySetToZero", {40, 0, 0.4, 1.0}, true},
                      ThresholdCase{"PeaksThresholdOne", {40, 255, 1.0, 1.0}, true},
                      ThresholdCase{"PeaksThresholdAboveOne", {40, 255, 1.5, 1.0}, true},
                      ThresholdCase{"PeaksSetToBelowOneHalf", {40, 255, 0.4, 0.4}, true},
                      ThresholdCase{"NegativeBinarySetTo", {40, -5, 0.4, 1.0}, true},
                      ThresholdCase{"NaNPeaksThreshold", {40, 255, std::nan(""), 1.0}, true}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST(Segmentation, AFlatFrameHasNoCoresAndIsBlack)
{
    // A uniform frame has no cores, yet the call still succeeds and returns a black image of the
    // frame's size.
    const cv::Mat flat(120, 160, CV_8UC3, cv::Scalar(90, 90, 90));
    const cv::Mat output = segment(flat);
    EXPECT_EQ(output.size(), flat.size());
    EXPECT_TRUE(allBlack(output));
}

struct InputCase {
    const char* name;
    cv::Mat frame;
};

class SegmentationInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(SegmentationInputs, AnyFrameGivesAnImageOfItsSize)
{
    const cv::Mat& frame = GetParam().frame;
    // Defaults, all zeros, all 255, all negative and all NaN; each set must succeed, since the
    // thresholds only change the picture.
    const SegmentationThresholds odd[] = {{}, {0, 0, 0, 0}, {255, 255, 255, 255}, {-1, -1, -1, -1},
                                          {std::nan(""), std::nan(""), std::nan(""), std::nan("")}};
    for (const auto& thresholds : odd) {
        cv::Mat segmented;
        std::string error;
        ASSERT_TRUE(nimbrel::SegmentFrame(thresholds, frame, segmented, error)) << error;
        EXPECT_EQ(segmented.size(), frame.size());
        // An empty frame must give an empty output, but its type is left unchecked.
        if (!frame.empty()) {
            EXPECT_EQ(segmented.type(), CV_8UC3);
        }
    }
}

cv::Mat sixteenBitDiscs()
{
    cv::Mat wide;
    // Scaling by 257 maps 0 to 0 and 255 to 65535, exactly the 16-bit form of the 8-bit frame, so
    // the next test can expect identical output.
    touchingDiscs().convertTo(wide, CV_16UC3, 257.0);
    return wide;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SegmentationInputs,
    ::testing::Values(InputCase{"Empty", cv::Mat()}, InputCase{"OnePixel", cv::Mat(1, 1, CV_8UC3, cv::Scalar(9, 9, 9))},
                      InputCase{"Grey", cv::Mat(60, 80, CV_8UC1, cv::Scalar(200))},
                      InputCase{"FourChannels", cv::Mat(60, 80, CV_8UC4, cv::Scalar(1, 2, 3, 0))},
                      InputCase{"SixteenBits", sixteenBitDiscs()}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(Segmentation, SixteenBitFramesAreSegmentedLikeTheirEightBitForm)
{
    EXPECT_TRUE(identical(segment(sixteenBitDiscs()), segment(touchingDiscs())));
}

} // namespace

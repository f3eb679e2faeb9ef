/*
 * Segments a frame with a watershed and paints each region in a fixed colour. regionColours gives
 * the same list at every call, so region n keeps its colour from frame to frame.
 */
#include "multianalyzer/core/Segmentation.h"

#include "formats/EightBit.h"

#include <opencv2/imgproc.hpp>

namespace nimbrel {
namespace {

// A fixed seed and a new generator per call make the colours repeat exactly.
constexpr std::uint32_t kColourSeed = 1234567;

} // namespace

std::vector<cv::Vec3b> regionColours(int count)
{
    RegionColourGenerator generator(kColourSeed);
    std::vector<cv::Vec3b> colours;
    // A zero or negative count reserves nothing and gives an empty list.
    colours.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // Three draws per region, taken in blue, green, red order; changing the order changes
        // every colour.
        const auto blue = static_cast<uchar>(generator.next() % 256);
        const auto green = static_cast<uchar>(generator.next() % 256);
        const auto red = static_cast<uchar>(generator.next() % 256);
        colours.emplace_back(blue, green, red);
    }
    return colours;
}

bool SegmentFrame(const SegmentationThresholds& thresholds, const cv::Mat& frame, cv::Mat& segmented,
                  std::string& error)
{
    // Released first, so an empty frame leaves `segmented` empty.
    segmented.release();
    if (frame.empty())
        return true;
    try {
        // The watershed takes 8-bit blue-green-red only.
        const cv::Mat input = eightbit::toEightBit(frame, eightbit::Channels::Bgr);

        const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 1, 1, 1, -8, 1, 1, 1, 1);
        cv::Mat laplacian;
        // The Laplacian goes to 32-bit float so its negative values survive; 8 bits would clip
        // them to zero.
        cv::filter2D(input, laplacian, CV_32F, kernel, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);

        cv::Mat sharp;
        input.convertTo(sharp, CV_32F);
        cv::Mat sharpened = sharp - laplacian;
        cv::Mat sharpened8;
        // The 8-bit conversion saturates, so sharpened values fall within 0..255.
        sharpened.convertTo(sharpened8, CV_8U);

        cv::Mat grey;
        cv::cvtColor(sharpened8, grey, cv::COLOR_BGR2GRAY);
        cv::Mat mask;
        // THRESH_OTSU alone means binary with Otsu's threshold, so binaryThreshold has no effect.
        cv::threshold(grey, mask, thresholds.binaryThreshold, thresholds.binarySetTo, cv::THRESH_OTSU);

        cv::Mat distance;
        cv::distanceTransform(mask, distance, cv::DIST_L2, 3);
        // Normalising puts peaksThreshold on a 0..1 scale: 0.4 keeps pixels farther than 40% of
        // the largest distance as peaksSetTo, and the rest become 0.
        cv::normalize(distance, distance, 0, 1.0, cv::NORM_MINMAX);

        cv::threshold(distance, distance, thresholds.peaksThreshold, thresholds.peaksSetTo, cv::THRESH_BINARY);
        const cv::Mat ones = cv::Mat::ones(3, 3, CV_8U);
        cv::dilate(distance, distance, ones, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());

        cv::Mat peaks8;
        distance.convertTo(peaks8, CV_8U);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(peaks8, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, cv::Point(0, 0));
        const int regions = static_cast<int>(contours.size());

        // Zero marks unknown pixels; each core contour is filled with its own label, 1 to regions.
        cv::Mat markers = cv::Mat::zeros(distance.size(), CV_32S);
        for (int i = 0; i < regions; ++i)
            cv::drawContours(markers, contours, i, cv::Scalar(i + 1), cv::FILLED, cv::LINE_8, cv::noArray(),
                             INT_MAX, cv::Point(0, 0));
        // An extra seed labelled 255 is drawn as a disc of radius 3 at (5, 5).
        cv::circle(markers, cv::Point(5, 5), 3, cv::Scalar(255), cv::FILLED, cv::LINE_8);

        // The watershed writes -1 on region boundaries, which the loop below leaves black.
        cv::watershed(sharpened8, markers);

        const std::vector<cv::Vec3b> colours = regionColours(regions);
        cv::Mat output = cv::Mat::zeros(markers.size(), CV_8UC3);
        for (int y = 0; y < markers.rows; ++y) {
            const int* marker = markers.ptr<int>(y);
            auto* pixel = output.ptr<cv::Vec3b>(y);
            for (int x = 0; x < markers.cols; ++x) {
                const int region = marker[x];
                // Only labels 1..regions are painted; label 3, for example, takes colours[2].
                if (region >= 1 && region <= regions)
                    pixel[x] = colours[static_cast<std::size_t>(region - 1)];
            }
        }
        segmented = output;
        return true;
    } catch (const cv::Exception& e) {
        // On an OpenCV failure the caller gets its text and `segmented` is left empty.
        error = e.what();
        segmented.release();
        return false;
    }
}

} // namespace nimbrel

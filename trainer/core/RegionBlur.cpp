#include "trainer/core/RegionBlur.h"

#include "formats/EightBit.h"

#include <opencv2/imgproc.hpp>

namespace trainer {

int sharpestEdgeResponse(const cv::Mat& image, const cv::Rect& region)
{
    const cv::Mat part = eightbit::toEightBit(image(region), eightbit::Channels::Kept);
    // The region is filtered on its own, as a copy would be: its border reflects its own
    // pixels, not the image around it. A fourth channel of constant 255 (what BGR to BGRA
    // adds) responds with 0, so three channels need no conversion.
    cv::Mat response;
    cv::Laplacian(part, response, CV_8U, 1, 1.0, 0.0, cv::BORDER_REFLECT_101 | cv::BORDER_ISOLATED);
    double largest = 0.0;
    cv::minMaxLoc(response.reshape(1), nullptr, &largest);
    return static_cast<int>(largest);
}

bool isRegionBlurred(const cv::Mat& image, const cv::Rect& region, int blurThreshold)
{
    return sharpestEdgeResponse(image, region) <= blurThreshold;
}

} // namespace trainer

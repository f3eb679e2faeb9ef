#pragma once
// The blur test of one region of a positive image.
#include <opencv2/core.hpp>

namespace trainer {

// The sharpest 8-bit Laplacian response (aperture 1, reflect-101 border at the region's own
// edges) over every channel of the region. Images of other kinds are brought to 8 bits
// first by formats/EightBit.h's rule: two channels by channel 0, 16 bits scaled by 1/257,
// other depths by OpenCV's saturating conversion. The region must lie inside the image and
// have an area. May throw cv::Exception.
int sharpestEdgeResponse(const cv::Mat& image, const cv::Rect& region);

// Blurred when the sharpest response is at most the threshold.
bool isRegionBlurred(const cv::Mat& image, const cv::Rect& region, int blurThreshold);

} // namespace trainer

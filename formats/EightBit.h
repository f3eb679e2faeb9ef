#pragma once
// Images of any depth brought to 8 bits, by one rule for every program that shows, samples or
// tests what it reads:
// - 8-bit unsigned: as it is;
// - 16-bit unsigned: v becomes round(v / 257), so 0 stays 0 and 65535 becomes 255 (the full
//   16-bit range onto the full 8-bit range);
// - every other depth (8-bit and 16-bit signed, 32-bit integer, 16-, 32- and 64-bit float):
//   OpenCV's saturating conversion, value for value: fractions rounded, below 0 becomes 0,
//   above 255 becomes 255. Their range is not known (a float image may hold 0..1 or 0..255),
//   so nothing is scaled.
// The depth is converted first, the channels after. Plain C++ on OpenCV core and imgproc.
#include <opencv2/core.hpp>

namespace eightbit {

// The channels the 8-bit image is to have.
enum class Channels {
    Kept, // as they are, except that two channels (grey and alpha) give channel 0
    Grey, // one: 1 as it is, 3 (BGR) and 4 (BGRA) to grey, any other count gives channel 0
    Bgr,  // three: from 1 (grey), 3 (as it is) or 4 (BGRA, the alpha dropped)
    Bgra, // four: from 1 (grey) or 3 (BGR), alpha 255; 4 as it is, alpha untouched
};

// `image` in 8 bits with `channels`. An image that is already so comes back as it is, sharing
// its pixels (no copy); otherwise the result is new and `image` is left untouched. An empty
// image gives an empty one. Throws cv::Exception (BadNumChannels) when Bgr or Bgra is asked of
// an image with 2 or more than 4 channels.
cv::Mat toEightBit(const cv::Mat& image, Channels channels);

// toEightBit(image, Channels::Grey).
cv::Mat toGrey8(const cv::Mat& image);

} // namespace eightbit

#pragma once
// Nimbrel's watershed segmentation: the frame is sharpened, masked by Otsu's threshold, the
// cores of its objects are found from the distance to the background, and a watershed grows
// them over the sharpened frame; each region is painted in a colour of its own on black.
// Plain OpenCV, no shared state: any thread may call it.
#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel {

// The four values the segmentation control sets.
struct SegmentationThresholds {
    double binaryThreshold = 40.0; // Otsu picks the threshold itself; kept for the call
    double binarySetTo = 255.0;    // mask value of pixels above the threshold
    double peaksThreshold = 0.4;   // on the distance normalised to 0..1
    double peaksSetTo = 1.0;
};

// The C runtime's rand() of the platform the region colours were first made on: a linear
// congruential generator whose results are 15 bits. Local, so no thread shares its state.
class RegionColourGenerator {
public:
    explicit RegionColourGenerator(std::uint32_t seed) : m_state(seed) {}
    int next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state;
};

// The colours of regions 1..count as (blue, green, red) bytes, the same at every call.
std::vector<cv::Vec3b> regionColours(int count);

// Segments `frame` (any size and depth, brought to 8 bits by formats/EightBit.h's rule; grey,
// three or four channels) into `segmented`, an 8-bit three-channel image of the frame's size:
// black outside the regions and on their boundaries. An empty frame gives an empty image.
// False only when OpenCV refused the work; `error` then holds its text and `segmented` is empty.
bool SegmentFrame(const SegmentationThresholds& thresholds, const cv::Mat& frame, cv::Mat& segmented,
                  std::string& error);

} // namespace nimbrel

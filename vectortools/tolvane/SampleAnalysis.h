#pragma once
// Tolvane's work, apart from its window: the median and Canny thresholds of a sample, the
// four views of it, where they go, and the loop that walks a .vec file at a given pace.
#include <opencv2/core.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace platform {
class StopToken;
}

namespace tolvane {

// The median grey level of an 8-bit single-channel image: the first level at which the
// running count of the histogram passes half the pixels (N / 2 in integers); -1 when empty.
double ComputeMedian(const cv::Mat& grey);

struct CannyThresholds {
    int low = 0;
    int high = 0;
};
// median x 0.67 and x 1.33, the low one 0 when not above 0, the high one 255 when not below
// 255, both truncated toward zero.
CannyThresholds cannyThresholds(double median);

// Where the four views go in the window, in pixels.
struct ViewPlacement {
    cv::Rect sampleLarge; // 10, 60, 200 x 200
    cv::Rect edgesLarge;  // 220, 60, 200 x 200
    cv::Rect sampleSmall; // 430, 60, side x side
    cv::Rect edgesSmall;  // 430, side + 70, side x side
};
ViewPlacement viewPlacement(int side);

// One sample as the window shows it.
struct SampleViews {
    cv::Mat sample;      // side x side, 8-bit grey
    cv::Mat edges;       // its Canny edges (aperture 3, L1 gradient)
    cv::Mat sampleLarge; // 200 x 200, bilinear
    cv::Mat edgesLarge;
};
SampleViews makeViews(const cv::Mat& sample);

enum class AnalysisEnd {
    CannotOpen, // the file could not be opened
    EndOfFile,  // every whole record was shown (none, for a file without readable samples)
    Stopped,    // Stop was found asked for after a sample's wait
};

// Shows each whole record of the file in order (`show` is called on the calling thread),
// waiting `pace` after each one; Stop cuts the wait short, and after each wait the loop ends
// when Stop was asked for.
AnalysisEnd runAnalysis(const std::string& path, const platform::StopToken& stop, std::chrono::milliseconds pace,
                        const std::function<void(const SampleViews&)>& show);

} // namespace tolvane

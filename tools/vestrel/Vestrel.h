#pragma once
// Brix Vestrel: packs the objects marked in a positive sample list into a sample vector
// file (.vec) for training. The trainer runs it as
//   Brix Vestrel -safe 1 -num <N> -info <positive list> -vec <vec file> -bg <negative list> -w <W> -h <H>
// in its output folder and reads its output lines as it works.
#include "tools/common/ToolOutput.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vestrel {

struct VestrelOptions {
    long long num = 0;    // samples wanted (>= 1)
    std::string info;     // the positive list
    std::string vec;      // the vector file, relative to the current folder
    int width = 24;       // sample size
    int height = 24;
};

struct ParsedOptions {
    std::optional<VestrelOptions> options;
    std::string error;              // why there are no options, without "Error: "
    std::vector<std::string> notes; // lines to print about defaults taken
};

// Reads the command line (the arguments after the program name).
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// Every option, what it means and its default, one line each.
std::vector<std::string> usageLines();

// The sample of a region (already inside the image): the crop resized to `size`, with area
// averaging when the crop is at least that large both ways, bilinear otherwise.
cv::Mat makeSample(const cv::Mat& grey, const cv::Rect& region, cv::Size size);

// The whole run; returns the exit code. Every line goes to `out`. A request for help prints
// the usage text and succeeds without touching any file.
int run(const std::vector<std::string>& arguments, toolcommon::ToolOutput& out);

} // namespace vestrel

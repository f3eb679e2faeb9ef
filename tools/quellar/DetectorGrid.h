// The windows OpenCV's CascadeClassifier::detectMultiScale looks at (scale factor 1.1, no size
// limits) and which of them it reports: the levels it resizes the image to, the positions it
// visits on each, and its rule of skipping the position after one that fails the first stage.
// Mining counts and keeps exactly these windows, so the acceptance ratio training prints is
// the rate at which the detector reports windows on the negative images.
#pragma once

#include "tools/quellar/CascadeEvaluator.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace quellar {

// One level: the image resized by 1 / scale, visited every `step` pixels on `columns` x `rows`
// positions. The scale is kept in float, as the detector keeps it.
struct GridLevel {
    float scale = 1.f;
    cv::Size size;
    int step = 2;
    int columns = 0;
    int rows = 0;

    std::uint64_t positions() const { return static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows); }
    cv::Point origin(int column, int row) const { return {column * step, row * step}; }
};

// The levels of an image of this size for this window, largest first; levels with no position
// are left out. Rows: the detector splits each level's rows into as many bands as the first
// level is 32 positions wide and can leave the last row or two of a level unvisited.
std::vector<GridLevel> detectorGrid(cv::Size image, cv::Size window);

// The level's pixels, resized from the whole image as the detector resizes them.
cv::Mat detectorLevelImage(const cv::Mat& image, const GridLevel& level);

// The rectangle the detector reports for a window of the level, in image pixels, cut to the image.
cv::Rect detectorRect(const GridLevel& level, cv::Point origin, cv::Size window, cv::Size image);

// One level of one image made ready for a cascade. Read-only once made.
class LevelScan {
public:
    LevelScan(const cascade::CascadeModel& cascade, const cv::Mat& levelImage, const GridLevel& level);

    // Whether the detector reports the window at this grid position: the cascade accepts it and
    // the detector visits it. After a window that fails the first stage (not one refused as
    // flat) the detector skips the next position of the row, so a window is visited when the
    // unbroken run of first-stage failures just left of it is even.
    bool reported(int column, int row) const;
    cv::Mat window(int column, int row) const; // a view of the level's pixels

private:
    bool failsFirstStage(int x, int y) const;

    GridLevel level_;
    cv::Mat pixels_;
    cv::Size window_;
    IntegralImage integral_;
    CascadeEvaluator evaluator_;
};

// Every window the detector reports in a grey image for this cascade, in level order and row
// order within a level.
struct ReportedWindow {
    int level = 0;
    cv::Point origin; // in the level
    cv::Rect rect;    // as the detector reports it
};
struct ImageScan {
    std::uint64_t positions = 0;
    std::vector<ReportedWindow> reported;
};
ImageScan scanImage(const cascade::CascadeModel& cascade, const cv::Mat& grey);

} // namespace quellar

/*
 * Reproduces the detector's window grid and runs a cascade over it. detectorGrid lists the levels
 * and detectorLevelImage resizes the image for one level. LevelScan builds that level's integral
 * image and evaluator once, then answers per position. scanImage walks each level in row order and
 * collects the reported windows with their image rectangles.
 */
#include "tools/quellar/DetectorGrid.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace quellar {

std::vector<GridLevel> detectorGrid(cv::Size image, cv::Size window)
{
    std::vector<GridLevel> levels;
    if (window.width < 1 || window.height < 1)
        return levels;
    // The detector's rows are split into bands, as many as the first level's positions per row
    // over 32, each a whole number of steps high; bands that fall short leave the last rows out.
    const int firstWidth = std::max(image.width + 1 - window.width, 0);
    const int bands = std::max(1, (firstWidth + 31) / 32);
    // Factors grow by 1.1 until the scaled window no longer fits the image. This is the only exit,
    // so it relies on the positive window size checked above.
    for (double factor = 1.;; factor *= 1.1) {
        if (cvRound(window.width * factor) > image.width || cvRound(window.height * factor) > image.height)
            break;
        GridLevel level;
        level.scale = static_cast<float>(factor);
        level.size = cv::Size(cvRound(static_cast<float>(image.width) / level.scale),
                              cvRound(static_cast<float>(image.height) / level.scale));
        // Step 2 up to scale 2, step 1 beyond it.
        level.step = level.scale <= 2.f ? 2 : 1;
        const int across = std::max(level.size.width + 1 - window.width, 0);
        const int down = std::max(level.size.height + 1 - window.height, 0);
        // For a 100x84 image and a 24x24 window there are 3 bands. At scale 1, down is 61, so 61/2
        // = 30 steps split into bands of 10 steps, which is 20 rows each. That gives rowsEnd = 60
        // and rows = 30 (y 0..58), so y = 60 is never visited although it fits.
        const int band = std::max((down / level.step + bands - 1) / bands, 1) * level.step;
        const int rowsEnd = std::min(bands * band, down);
        level.columns = (across + level.step - 1) / level.step;
        level.rows = (rowsEnd + level.step - 1) / level.step;
        if (level.positions() > 0)
            levels.push_back(level);
    }
    return levels;
}

cv::Mat detectorLevelImage(const cv::Mat& image, const GridLevel& level)
{
    // At scale 1 the image itself is returned, sharing its pixels.
    if (level.size == image.size())
        return image;
    cv::Mat resized;
    cv::resize(image, resized, level.size, 0, 0, cv::INTER_LINEAR_EXACT);
    return resized;
}

cv::Rect detectorRect(const GridLevel& level, cv::Point origin, cv::Size window, cv::Size image)
{
    // The level origin and window size are scaled back by the float scale and rounded. For
    // example, origin (10,4) at scale 1.21 gives (12,5), and 24 gives 29.
    const cv::Rect rect(cvRound(static_cast<float>(origin.x) * level.scale),
                        cvRound(static_cast<float>(origin.y) * level.scale),
                        cvRound(static_cast<float>(window.width) * level.scale),
                        cvRound(static_cast<float>(window.height) * level.scale));
    return rect & cv::Rect(cv::Point(0, 0), image);
}

// The Haar squares and tilted sums are built only for Haar cascades. evaluator_ is built from
// integral_'s step, so integral_ must stay declared before it, since members initialise in
// declaration order.
LevelScan::LevelScan(const cascade::CascadeModel& cascade, const cv::Mat& levelImage, const GridLevel& level)
    : level_(level),
      pixels_(levelImage),
      window_(cascade.width, cascade.height),
      integral_(levelImage, cascade.featureType == cascade::FeatureType::Haar),
      evaluator_(cascade, integral_.step())
{
}

bool LevelScan::failsFirstStage(int x, int y) const
{
    // With no stages nothing fails the first stage, so no position is skipped.
    if (evaluator_.stageCount() == 0)
        return false;
    const WindowResult first = evaluator_.evaluate(integral_, x, y, 1);
    return !first.flat && first.stagesPassed == 0;
}

bool LevelScan::reported(int column, int row) const
{
    const cv::Point at = level_.origin(column, row);
    // The full evaluation comes first, so rejected windows cost no walk to the left.
    if (!evaluator_.evaluate(integral_, at.x, at.y).accepted)
        return false;
    int failures = 0;
    // Counts the unbroken run of first-stage failures to the left on the same row. For example,
    // failures at x-2 and x-4 but not at x-6 give 2, so the window is visited. A run of 1 or 3
    // means the detector skipped it.
    for (int x = at.x - level_.step; x >= 0 && failsFirstStage(x, at.y); x -= level_.step)
        ++failures;
    return failures % 2 == 0;
}

cv::Mat LevelScan::window(int column, int row) const
{
    // The view's rectangle is the grid origin plus the cascade's window size.
    return pixels_(cv::Rect(level_.origin(column, row), window_));
}

ImageScan scanImage(const cascade::CascadeModel& cascade, const cv::Mat& grey)
{
    ImageScan scan;
    const cv::Size window(cascade.width, cascade.height);
    const std::vector<GridLevel> levels = detectorGrid(grey.size(), window);
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const GridLevel& level = levels[l];
        const LevelScan levelScan(cascade, detectorLevelImage(grey, level), level);
        // Counts every grid position of the level, visited or skipped.
        scan.positions += level.positions();
        for (int row = 0; row < level.rows; ++row)
            for (int column = 0; column < level.columns; ++column)
                if (levelScan.reported(column, row)) {
                    const cv::Point origin = level.origin(column, row);
                    scan.reported.push_back(
                        ReportedWindow{static_cast<int>(l), origin, detectorRect(level, origin, window, grey.size())});
                }
    }
    return scan;
}

} // namespace quellar

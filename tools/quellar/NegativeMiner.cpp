#include "tools/quellar/NegativeMiner.h"

#include "tools/quellar/CascadeEvaluator.h"
#include "tools/quellar/Parallel.h"

#include <opencv2/imgproc.hpp>

#include <limits>
#include <map>
#include <memory>
#include <numeric>

namespace quellar {

std::vector<cv::Size> pyramidLevelSizes(cv::Size image, cv::Size window)
{
    std::vector<cv::Size> sizes;
    for (double factor = 1.;; factor *= 1.1) {
        const cv::Size level(cvRound(image.width / factor), cvRound(image.height / factor));
        if (level.width < window.width || level.height < window.height)
            break;
        sizes.push_back(level);
    }
    return sizes;
}

cv::Mat pyramidLevel(const cv::Mat& image, cv::Size levelSize)
{
    if (levelSize == image.size())
        return image;
    cv::Mat level;
    cv::resize(image, level, levelSize, 0, 0, cv::INTER_LINEAR);
    return level;
}

namespace {

ScanCounts scanImage(const CascadeModel& cascade, const cv::Mat& grey, ScanGrid grid)
{
    ScanCounts counts;
    const cv::Size window(cascade.width, cascade.height);
    const bool haar = cascade.featureType == FeatureType::Haar;
    double factor = 1.;
    for (const cv::Size size : pyramidLevelSizes(grey.size(), window)) {
        const int step = grid == ScanGrid::DetectorGrid && factor < 2. ? 2 : 1;
        factor *= 1.1;
        const cv::Mat level = pyramidLevel(grey, size);
        const IntegralImage integral(level, haar);
        const CascadeEvaluator evaluator(cascade, integral.step());
        for (int y = 0; y + window.height <= size.height; y += step)
            for (int x = 0; x + window.width <= size.width; x += step) {
                ++counts.windows;
                counts.accepted += evaluator.evaluate(integral, x, y).accepted ? 1 : 0;
            }
    }
    return counts;
}

} // namespace

ScanCounts scanAllWindows(const CascadeModel& cascade, const std::vector<cv::Mat>& greys, int threads, ScanGrid grid)
{
    std::vector<ScanCounts> perChunk(static_cast<std::size_t>(std::max(1, threads)));
    parallelChunks(greys.size(), threads, [&](std::size_t begin, std::size_t end, int chunk) {
        for (std::size_t i = begin; i < end; ++i) {
            const ScanCounts one = scanImage(cascade, greys[i], grid);
            perChunk[static_cast<std::size_t>(chunk)].windows += one.windows;
            perChunk[static_cast<std::size_t>(chunk)].accepted += one.accepted;
        }
    });
    ScanCounts total;
    for (const ScanCounts& c : perChunk) {
        total.windows += c.windows;
        total.accepted += c.accepted;
    }
    return total;
}

namespace {

std::uint64_t mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

} // namespace

NegativeMiner::NegativeMiner(NegativeImages& images, int width, int height, unsigned long long seed, int threads)
    : images_(images), width_(width), height_(height), threads_(std::max(1, threads))
{
    pyramids_.resize(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        ImageLevels& pyramid = pyramids_[i];
        const auto sizes = pyramidLevelSizes(images.imageSize(i), cv::Size(width, height));
        for (std::size_t l = 0; l < sizes.size(); ++l) {
            Level level;
            level.size = sizes[l];
            level.columns = static_cast<std::uint64_t>(sizes[l].width - width + 1);
            level.windows = level.columns * static_cast<std::uint64_t>(sizes[l].height - height + 1);
            const std::uint64_t hash = mix(mix(mix(seed) ^ i) ^ (l * 0x100000001B3ULL));
            level.stride = level.windows > 1 ? 1 + hash % (level.windows - 1) : 1;
            while (std::gcd(level.stride, level.windows) != 1)
                level.stride = level.stride % level.windows + 1;
            level.offset = mix(hash) % level.windows;
            pyramid.levels.push_back(level);
        }
    }
}

NegativeMiner::Visit NegativeMiner::visit(const CascadeModel& cascade, std::size_t img, const cv::Mat& image,
                                          std::size_t quota)
{
    Visit result;
    ImageLevels& pyramid = pyramids_[img];
    const std::size_t levelCount = pyramid.levels.size();
    const bool haar = cascade.featureType == FeatureType::Haar;
    const cv::Size window(width_, height_);
    std::size_t lastTouched = pyramid.nextLevel;
    for (std::size_t j = 0; j < levelCount && result.kept.size() < quota && !image.empty(); ++j) {
        const std::size_t l = (pyramid.nextLevel + j) % levelCount;
        Level& level = pyramid.levels[l];
        if (level.triedNow >= level.windows)
            continue;
        const std::size_t levelsLeft = levelCount - j;
        const std::size_t levelQuota = (quota - result.kept.size() + levelsLeft - 1) / levelsLeft;
        lastTouched = l;
        // One level's integral images at a time: a large photo's whole pyramid never is in memory.
        const cv::Mat levelImage = pyramidLevel(image, level.size);
        const IntegralImage integral(levelImage, haar);
        const CascadeEvaluator evaluator(cascade, integral.step());
        std::size_t keptInLevel = 0;
        while (keptInLevel < levelQuota && level.triedNow < level.windows) {
            const std::uint64_t index = level.cursor % level.windows;
            const std::uint64_t position = (level.stride * index + level.offset) % level.windows;
            ++level.cursor;
            ++level.triedNow;
            ++result.tried;
            const int x = static_cast<int>(position % level.columns);
            const int y = static_cast<int>(position / level.columns);
            if (evaluator.evaluate(integral, x, y).accepted) {
                result.kept.push_back(levelImage(cv::Rect(cv::Point(x, y), window)).clone());
                ++keptInLevel;
            }
        }
    }
    pyramid.nextLevel = levelCount ? (lastTouched + 1) % levelCount : 0;
    result.done = image.empty();
    if (!result.done) {
        result.done = true;
        for (const Level& level : pyramid.levels)
            result.done = result.done && level.triedNow >= level.windows;
    }
    return result;
}

MiningResult NegativeMiner::mine(const CascadeModel& cascade, std::size_t wanted, double breakValue, SampleSet& samples)
{
    MiningResult result;
    const std::size_t imageCount = pyramids_.size();
    if (wanted == 0 || imageCount == 0)
        return result;
    const double triedLimit = breakValue > 0 ? static_cast<double>(wanted) / breakValue
                                             : std::numeric_limits<double>::infinity();
    const std::size_t quota = (wanted + imageCount - 1) / imageCount;
    result.keptPerImage.assign(imageCount, 0);
    std::vector<std::uint8_t> imageDone(imageCount, 0);
    for (ImageLevels& pyramid : pyramids_)
        for (Level& level : pyramid.levels)
            level.triedNow = 0;

    // Images are visited in batches on several threads, but their results are taken in image
    // order, exactly as one thread would take them; visits after the stop are undone.
    bool stop = false;
    while (!stop) {
        std::vector<std::size_t> pass;
        for (std::size_t img = 0; img < imageCount; ++img)
            if (!imageDone[img])
                pass.push_back(img);
        if (pass.empty()) {
            result.exhausted = true;
            break;
        }
        for (std::size_t first = 0; first < pass.size() && !stop; first += static_cast<std::size_t>(threads_)) {
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(threads_), pass.size() - first);
            std::vector<cv::Mat> pixels(count);
            std::vector<ImageLevels> before(count);
            for (std::size_t k = 0; k < count; ++k) {
                pixels[k] = images_.image(pass[first + k]);
                before[k] = pyramids_[pass[first + k]];
            }
            std::vector<Visit> visits(count);
            parallelChunks(count, static_cast<int>(count), [&](std::size_t begin, std::size_t end, int) {
                for (std::size_t k = begin; k < end; ++k)
                    visits[k] = visit(cascade, pass[first + k], pixels[k], quota);
            });
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t img = pass[first + k];
                if (stop) {
                    pyramids_[img] = std::move(before[k]);
                    continue;
                }
                Visit& v = visits[k];
                result.tried += v.tried;
                for (const cv::Mat& window : v.kept) {
                    if (result.kept >= wanted)
                        break;
                    if (samples.add(window, false)) {
                        ++result.kept;
                        ++result.keptPerImage[img];
                    }
                }
                imageDone[img] = v.done ? 1 : 0;
                if (result.kept >= wanted || static_cast<double>(result.tried) > triedLimit) {
                    result.capped = result.kept < wanted;
                    stop = true;
                }
            }
        }
    }
    return result;
}

} // namespace quellar

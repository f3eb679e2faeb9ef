#include "tools/quellar/NegativeMiner.h"

#include "tools/quellar/CascadeEvaluator.h"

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

std::uint64_t mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

} // namespace

NegativeMiner::NegativeMiner(NegativeImages& images, int width, int height, unsigned long long seed)
    : images_(images), width_(width), height_(height)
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

MiningResult NegativeMiner::mine(const CascadeModel& cascade, std::size_t wanted, double breakValue, SampleSet& samples)
{
    MiningResult result;
    const std::size_t imageCount = pyramids_.size();
    if (wanted == 0 || imageCount == 0)
        return result;
    const double triedLimit = breakValue > 0 ? static_cast<double>(wanted) / breakValue
                                             : std::numeric_limits<double>::infinity();
    const std::size_t quota = (wanted + imageCount - 1) / imageCount;
    const bool haar = cascade.featureType == FeatureType::Haar;
    const cv::Size window(width_, height_);
    std::map<int, std::unique_ptr<CascadeEvaluator>> evaluators; // by integral step
    const auto evaluatorFor = [&](int step) -> const CascadeEvaluator& {
        auto& slot = evaluators[step];
        if (!slot)
            slot = std::make_unique<CascadeEvaluator>(cascade, step);
        return *slot;
    };

    result.keptPerImage.assign(imageCount, 0);
    std::vector<std::uint8_t> imageDone(imageCount, 0);
    for (ImageLevels& pyramid : pyramids_)
        for (Level& level : pyramid.levels)
            level.triedNow = 0;

    bool stop = false;
    while (!stop) {
        bool anyLeft = false;
        for (std::size_t img = 0; img < imageCount && !stop; ++img) {
            if (imageDone[img])
                continue;
            ImageLevels& pyramid = pyramids_[img];
            const std::size_t levelCount = pyramid.levels.size();
            const std::size_t visitQuota = std::min(quota, wanted - result.kept);
            const cv::Mat image = images_.image(img);
            std::size_t keptHere = 0;
            std::size_t lastTouched = pyramid.nextLevel;
            for (std::size_t j = 0; j < levelCount && keptHere < visitQuota && !stop; ++j) {
                const std::size_t l = (pyramid.nextLevel + j) % levelCount;
                Level& level = pyramid.levels[l];
                if (level.triedNow >= level.windows || image.empty())
                    continue;
                const std::size_t levelsLeft = levelCount - j;
                const std::size_t levelQuota = (visitQuota - keptHere + levelsLeft - 1) / levelsLeft;
                lastTouched = l;
                const cv::Mat levelImage = pyramidLevel(image, level.size);
                const IntegralImage integral(levelImage, haar);
                const CascadeEvaluator& evaluator = evaluatorFor(integral.step());
                std::size_t keptInLevel = 0;
                while (keptInLevel < levelQuota && level.triedNow < level.windows) {
                    const std::uint64_t index = level.cursor % level.windows;
                    const std::uint64_t position = (level.stride * index + level.offset) % level.windows;
                    ++level.cursor;
                    ++level.triedNow;
                    ++result.tried;
                    const int x = static_cast<int>(position % level.columns);
                    const int y = static_cast<int>(position / level.columns);
                    if (evaluator.evaluate(integral, x, y).accepted &&
                        samples.add(levelImage(cv::Rect(cv::Point(x, y), window)).clone(), false)) {
                        ++keptInLevel;
                        ++keptHere;
                        ++result.kept;
                        ++result.keptPerImage[img];
                    }
                    if (result.kept >= wanted || static_cast<double>(result.tried) > triedLimit) {
                        result.capped = result.kept < wanted;
                        stop = true;
                        break;
                    }
                }
            }
            pyramid.nextLevel = levelCount ? (lastTouched + 1) % levelCount : 0;
            bool levelsLeft = false;
            for (const Level& level : pyramid.levels)
                levelsLeft = levelsLeft || level.triedNow < level.windows;
            if (!levelsLeft || image.empty())
                imageDone[img] = 1;
            else
                anyLeft = true;
        }
        if (!stop && !anyLeft) {
            result.exhausted = true;
            stop = true;
        }
    }
    return result;
}

} // namespace quellar

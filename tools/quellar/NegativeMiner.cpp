/*
 * Finds the windows a cascade reports on negative images and keeps some of them as samples.
 * scanAllWindows runs the cascade over every grid position of a set of images. NegativeMiner gives
 * each pyramid level of each image a fixed scattered visiting order, built from the seed in the
 * constructor. mine works in passes: allocate sets each level's take for the pass, visit tries
 * that many positions per image on worker threads, and the finds are merged in image order. Every
 * level's cursor and credit persist between mine calls, so a later call continues each level's
 * order where the earlier one stopped.
 */
#include "tools/quellar/NegativeMiner.h"

#include "tools/quellar/Parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quellar {

ScanCounts scanAllWindows(const cascade::CascadeModel& cascade, const std::vector<cv::Mat>& greys, int threads)
{
    // One counter pair per worker index that parallelBlocks can hand out, and each worker adds
    // only to its own. Sums do not depend on which worker scanned which image, so the total is the
    // same for any thread count.
    std::vector<ScanCounts> perChunk(static_cast<std::size_t>(std::max(1, threads)));
    parallelBlocks(greys.size(), 1, threads, [&](std::size_t begin, std::size_t end, int chunk) {
        for (std::size_t i = begin; i < end; ++i) {
            const ImageScan scan = scanImage(cascade, greys[i]);
            perChunk[static_cast<std::size_t>(chunk)].windows += scan.positions;
            perChunk[static_cast<std::size_t>(chunk)].accepted += scan.reported.size();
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

// Scrambles a 64-bit value so that nearby inputs give unrelated outputs. The miner's per-level
// parameters and sample keys are all drawn from it, so a given seed reproduces the same choices.
std::uint64_t mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ULL;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

} // namespace

NegativeMiner::NegativeMiner(NegativeImages& images, int width, int height, unsigned long long seed, int threads)
    : images_(images), seed_(seed), threads_(std::max(1, threads))
{
    levels_.resize(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto grid = detectorGrid(images.imageSize(i), cv::Size(width, height));
        for (std::size_t l = 0; l < grid.size(); ++l) {
            Level level;
            level.grid = grid[l];
            const std::uint64_t count = grid[l].positions();
            // The hash depends on the seed, the image index and the level index, so levels of
            // different images get different orders.
            const std::uint64_t hash = mix(mix(mix(seed) ^ i) ^ (l * 0x100000001B3ULL));
            // A stride in [1, count - 1] taken from the hash, or 1 for a level of a single
            // position.
            level.stride = count > 1 ? 1 + hash % (count - 1) : 1;
            // Moves the stride on until it is coprime with count: count 10 and stride 4 go 4, 5,
            // 6, 7 and stop at 7. At worst the walk wraps from count to 1, whose gcd with any
            // count is 1, so the loop ends.
            while (std::gcd(level.stride, count) != 1)
                level.stride = level.stride % count + 1;
            // The offset picks the position at which the level's cycle starts.
            level.offset = mix(hash) % count;
            // The top 53 bits of another hash, scaled by 2^-53, give a starting credit in [0, 1).
            // Levels of the same size therefore round their shares up at different passes rather
            // than all together.
            level.credit = static_cast<double>(mix(hash ^ 0x5BD1E995ULL) >> 11) * 0x1.0p-53;
            // positions_ is the total over every level of every image, and each mine call starts
            // with left equal to it.
            positions_ += count;
            levels_[i].push_back(level);
        }
    }
}

std::uint64_t NegativeMiner::allocate(std::uint64_t count, std::uint64_t left)
{
    // When the pass covers everything left, each level gets its whole remainder and no rounding
    // happens.
    const bool all = count >= left;
    const double share = all ? 1. : static_cast<double>(count) / static_cast<double>(left);
    std::uint64_t given = 0;
    for (auto& image : levels_)
        for (Level& level : image) {
            const std::uint64_t remaining = level.grid.positions() - level.triedNow;
            if (all) {
                level.take = remaining;
            } else {
                // Carrying the fraction over keeps every level at the same share, small ones too.
                const double due = level.credit + share * static_cast<double>(remaining);
                // Example: remaining 7, share 0.1 and credit 0.5 give due 1.2, so take is 1 and
                // 0.2 carries over to the next pass.
                const double whole = std::floor(due);
                level.credit = due - whole;
                // The min with remaining keeps a level from being given positions it no longer
                // has.
                level.take = std::min(remaining, static_cast<std::uint64_t>(whole));
            }
            given += level.take;
        }
    return given;
}

void NegativeMiner::visit(const cascade::CascadeModel& cascade, std::size_t image, const cv::Mat& pixels,
                          std::vector<Found>& found, std::uint64_t& tried)
{
    for (std::size_t l = 0; l < levels_[image].size(); ++l) {
        Level& level = levels_[image][l];
        if (level.take == 0)
            continue;
        const std::uint64_t count = level.grid.positions();
        if (pixels.empty()) {
            // The image cannot be read any more: its positions are spent without being tried.
            level.triedNow = count;
            level.take = 0;
            continue;
        }
        // One level's integral images at a time: a large photo's whole pyramid never is in memory.
        const LevelScan scan(cascade, detectorLevelImage(pixels, level.grid), level.grid);
        for (std::uint64_t k = 0; k < level.take; ++k) {
            // With stride coprime with count, stride * c + offset mod count visits each of
            // 0..count-1 once as c runs over 0..count-1. For example, count 5, stride 2 and offset
            // 1 give 1, 3, 0, 2, 4. The cursor keeps counting across calls and is reduced mod
            // count first, so after a full cycle the same order starts again.
            const std::uint64_t position = (level.stride * (level.cursor % count) + level.offset) % count;
            ++level.cursor;
            // Positions are numbered row by row, with the column varying fastest.
            const int column = static_cast<int>(position % static_cast<std::uint64_t>(level.grid.columns));
            const int row = static_cast<int>(position / static_cast<std::uint64_t>(level.grid.columns));
            // A reported window is cloned so that it outlives the level's scan. Its key mixes the
            // seed, the call count, the image, the level and the position, and mine later keeps
            // the wanted finds with the smallest keys.
            if (scan.reported(column, row))
                found.push_back(Found{image, mix(mix(seed_ ^ mix(calls_)) ^ mix(image) ^ (l << 40) ^ position),
                                      scan.window(column, row).clone()});
        }
        // triedNow and tried grow by the whole take, whether reported or not. take is zeroed so
        // that the next pass starts from allocate's new values.
        level.triedNow += level.take;
        tried += level.take;
        level.take = 0;
    }
}

MiningResult NegativeMiner::mine(const cascade::CascadeModel& cascade, std::size_t wanted, double breakValue,
                                 SampleSet& samples, double expectedRate)
{
    MiningResult result;
    // The call counter enters each find's key, so every call makes a different choice among its
    // surplus.
    ++calls_;
    if (wanted == 0 || positions_ == 0)
        return result;
    // Example: wanted 1000 with a break value of 0.001 stops mining once more than 1,000,000
    // positions were tried.
    const double triedLimit = breakValue > 0 ? static_cast<double>(wanted) / breakValue
                                             : std::numeric_limits<double>::infinity();
    std::size_t levelCount = 0;
    for (auto& image : levels_)
        for (Level& level : image) {
            // Per-call counters restart, while the cursor is left alone so that the visiting order
            // continues.
            level.triedNow = 0;
            level.take = 0;
            ++levelCount;
        }
    // Below this a pass could give most levels no position at all and make little headway.
    const double smallestPass = 1024. + 2. * static_cast<double>(levelCount);

    std::vector<Found> found;
    std::uint64_t left = positions_;
    // With no expected rate, a rate of 1 makes the first pass as small as wanted allows, floored
    // by smallestPass.
    double rate = expectedRate > 0 ? std::min(expectedRate, 1.) : 1.;
    while (true) {
        // The pass aims at 10% more positions than the rate predicts are needed: wanted 1000 at
        // rate 0.01 gives 110,000.
        double size = static_cast<double>(wanted - found.size()) / rate * 1.1;
        if (result.tried > 0)
            size = std::min(size, 16. * static_cast<double>(result.tried));
        size = std::max(size, smallestPass);
        if (breakValue > 0)
            size = std::min(size, std::max(smallestPass, std::floor(triedLimit) + 1. - static_cast<double>(result.tried)));
        const std::uint64_t passSize =
            size >= static_cast<double>(left) ? left : static_cast<std::uint64_t>(size);
        allocate(passSize, left);

        // The pass's images go to whichever worker is free, the largest share first; their
        // finds are then taken in image order, as one thread would take them.
        std::vector<std::size_t> pass;
        std::vector<std::uint64_t> takes;
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            std::uint64_t take = 0;
            for (const Level& level : levels_[i])
                take += level.take;
            if (take > 0) {
                pass.push_back(i);
                takes.push_back(take);
            }
        }
        std::vector<std::size_t> dealt(pass.size());
        std::iota(dealt.begin(), dealt.end(), std::size_t{0});
        // Largest takes go first so the longest jobs are not started last; stable_sort leaves
        // equal takes in image order.
        std::stable_sort(dealt.begin(), dealt.end(), [&](std::size_t a, std::size_t b) { return takes[a] > takes[b]; });
        std::uint64_t spentBefore = 0;
        for (const auto& image : levels_)
            for (const Level& level : image)
                spentBefore += level.triedNow;
        std::vector<std::vector<Found>> finds(pass.size());
        std::vector<std::uint64_t> tries(pass.size(), 0);
        parallelBlocks(pass.size(), 1, threads_, [&](std::size_t begin, std::size_t end, int) {
            for (std::size_t d = begin; d < end; ++d) {
                const std::size_t k = dealt[d];
                // Each image is visited by one worker, which writes only that image's finds and
                // tries entries and changes only that image's levels.
                visit(cascade, pass[k], images_.image(pass[k]), finds[k], tries[k]);
            }
        });
        // Merging by k, which runs in image order, keeps found in the same order whatever the
        // thread timing.
        for (std::size_t k = 0; k < pass.size(); ++k) {
            result.tried += tries[k];
            std::move(finds[k].begin(), finds[k].end(), std::back_inserter(found));
        }
        std::uint64_t spent = 0;
        for (const auto& image : levels_)
            for (const Level& level : image)
                spent += level.triedNow;
        // Spent counts both tried positions and those of unreadable images, so left reaches 0 even
        // when some images cannot be read.
        left -= spent - spentBefore;

        result.exhausted = left == 0;
        if (found.size() >= wanted || result.exhausted)
            break;
        if (static_cast<double>(result.tried) > triedLimit) {
            result.capped = true;
            break;
        }
        // With no finds, the rate estimate drops to at most a quarter of one per position tried:
        // after 2,000 empty tries from rate 1, it becomes 1/8,000.
        if (result.tried > 0)
            rate = found.empty() ? std::min(rate, 1. / static_cast<double>(result.tried)) / 4.
                                 : static_cast<double>(found.size()) / static_cast<double>(result.tried);
    }
    result.found = found.size();

    // A surplus is thinned out evenly over the images, not cut off after the first ones.
    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (found.size() > wanted) {
        // nth_element picks the wanted finds with the smallest keys, and sorting the indices
        // afterwards adds them in found's image order.
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(wanted), order.end(),
                         [&](std::size_t a, std::size_t b) { return found[a].key < found[b].key; });
        order.resize(wanted);
        std::sort(order.begin(), order.end());
    }
    // add can refuse a window that fails the Haar variance rule, so kept may be below the number
    // chosen.
    for (std::size_t index : order)
        if (samples.add(found[index].window, false))
            ++result.kept;
    return result;
}

} // namespace quellar

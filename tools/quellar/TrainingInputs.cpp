/*
 * Reads the two inputs of a training run. PositiveSamples copies every record of a .vec file into
 * one contiguous buffer of width x height bytes per record and hands out views into it.
 * readNegativeList turns the list file into paths. NegativeImages::load decodes each path once and
 * keeps only images at least the sample size, with their sizes. Later image() calls go through a
 * least-recently-used cache bounded in bytes and guarded by a mutex, and decode again on a miss.
 */
#include "tools/quellar/TrainingInputs.h"

#include "formats/ImageFile.h"
#include "tools/quellar/Integral.h"
#include "formats/VecFile.h"

#include "platform/LineReader.h"

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace quellar {

bool PositiveSamples::load(const std::string& path, int width, int height, std::string& error)
{
    width_ = width;
    height_ = height;
    count_ = 0;
    pixels_.clear();
    vectortools::VecReader reader;
    if (!reader.open(path)) {
        error = "Cannot open the vec file " + path + ".";
        return false;
    }
    if (!reader.hasHeader()) {
        error = "The vec file " + path + " is shorter than its header.";
        return false;
    }
    const long long wanted = static_cast<long long>(width) * height;
    if (reader.header().vecsize != wanted) {
        error = "The vec file " + path + " holds samples of " + std::to_string(reader.header().vecsize) +
                " values, but -w " + std::to_string(width) + " -h " + std::to_string(height) + " needs " +
                std::to_string(wanted) + ".";
        return false;
    }
    if (reader.wholeRecords() < 1) {
        error = "The vec file " + path + " holds no whole sample.";
        return false;
    }
    const std::size_t area = static_cast<std::size_t>(wanted);
    pixels_.reserve(static_cast<std::size_t>(reader.wholeRecords()) * area);
    while (reader.next()) {
        const cv::Mat image = vectortools::SampleToImage(reader.values().data(), width, height);
        // Copied row by row through ptr(), which follows the Mat's row stride, so the buffer holds
        // exactly width bytes per row.
        for (int r = 0; r < height; ++r)
            pixels_.insert(pixels_.end(), image.ptr<std::uint8_t>(r), image.ptr<std::uint8_t>(r) + width);
        ++count_;
    }
    // The count comes from what next() actually yielded, which may be none even when the header
    // promised whole records.
    if (count_ == 0) {
        error = "The vec file " + path + " holds no whole sample.";
        return false;
    }
    return true;
}

cv::Mat PositiveSamples::record(std::size_t i) const
{
    // No copy: the Mat points at offset i x width x height in pixels_, so it stays valid only
    // until the next load changes that buffer.
    return cv::Mat(height_, width_, CV_8UC1,
                   const_cast<std::uint8_t*>(pixels_.data() + i * static_cast<std::size_t>(width_) * height_));
}

std::size_t PositiveSamples::usableCount(cascade::FeatureType type) const
{
    if (type != cascade::FeatureType::Haar)
        return count_;
    std::size_t usable = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const IntegralImage integral(record(i), true);
        float norm = 0.f;
        // A record counts only when haarNormFactor accepts the integral image of the whole window.
        usable += haarNormFactor(integral, 0, 0, width_, height_, norm) ? 1 : 0;
    }
    return usable;
}

std::vector<std::string> readNegativeList(const std::string& listPath, bool& readable,
                                          std::vector<std::size_t>* unreadableLines)
{
    std::vector<std::string> paths;
    // A named pipe or a device is refused at once instead of blocking the run.
    platform::RegularFileStream in(listPath);
    readable = in.isOpen();
    if (!readable)
        return paths;
    const fs::path folder = fs::path(listPath).parent_path();
    platform::LineReader lines(in.stream());
    std::string line;
    for (auto result = lines.next(line); result != platform::LineReader::Result::End; result = lines.next(line)) {
        if (result == platform::LineReader::Result::TooLong) {
            if (unreadableLines)
                unreadableLines->push_back(lines.lineNumber());
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const fs::path entry(line);
        // For example, the list data/neg.txt with the line img/a.png yields data/img/a.png; an
        // absolute line is kept as written.
        paths.push_back(entry.is_relative() ? (folder / entry).string() : line);
    }
    // readable also ends false when reading fails part way, yet the paths read up to then are
    // still returned.
    readable = !lines.failed();
    return paths;
}

bool NegativeImages::load(const std::string& listPath, int width, int height, std::string& skippedLine,
                          std::string& error)
{
    bool readable = false;
    std::vector<std::size_t> unreadableLines;
    const std::vector<std::string> listed = readNegativeList(listPath, readable, &unreadableLines);
    if (!readable) {
        error = "Cannot read the negative list " + listPath + ".";
        return false;
    }
    for (const std::size_t line : unreadableLines)
        unreadable_.push_back("Negative List Line " + std::to_string(line) + " Cannot Be Read");
    std::vector<std::string> skipped;
    for (const std::string& path : listed) {
        const cv::Mat image = imagefile::readImageFile(path, cv::IMREAD_GRAYSCALE);
        // Leaving these out means every kept index can hold at least one width x height window.
        if (image.empty() || image.cols < width || image.rows < height) {
            skipped.push_back(path);
            continue;
        }
        paths_.push_back(path);
        sizes_.push_back(image.size());
        remember(paths_.size() - 1, image);
    }
    skippedLine.clear();
    if (!skipped.empty()) {
        std::ostringstream text;
        // With five skipped images in a 24 x 24 run this gives "Skipped 5 negative images that
        // cannot be read or are smaller than 24 x 24: " followed by the first three paths and ",
        // ...".
        text << "Skipped " << skipped.size() << " negative image" << (skipped.size() == 1 ? "" : "s")
             << " that cannot be read or are smaller than " << width << " x " << height << ": ";
        for (std::size_t i = 0; i < skipped.size() && i < 3; ++i)
            text << (i ? ", " : "") << skipped[i];
        if (skipped.size() > 3)
            text << ", ...";
        skippedLine = text.str();
    }
    if (paths_.empty()) {
        error = "No usable negative image in " + listPath + ".";
        return false;
    }
    return true;
}

void NegativeImages::remember(std::size_t i, const cv::Mat& image)
{
    const std::size_t bytes = image.total() * image.elemSize();
    // An image larger than the whole budget is never cached, since evicting everything would still
    // not make room for it.
    if (bytes > cacheBytes_)
        return;
    // Evicts from the back of recent_, the least recently used, until the new image fits.
    while (cachedBytes_ + bytes > cacheBytes_ && !recent_.empty()) {
        const std::size_t oldest = recent_.back();
        const auto it = cache_.find(oldest);
        cachedBytes_ -= it->second.first.total() * it->second.first.elemSize();
        cache_.erase(it);
        recent_.pop_back();
    }
    recent_.push_front(i);
    // The list iterator is stored so image() can move the entry to the front in constant time; i
    // must not be cached already, or it would be listed and counted twice.
    cache_[i] = {image, recent_.begin()};
    cachedBytes_ += bytes;
}

cv::Mat NegativeImages::image(std::size_t i)
{
    {
        const std::lock_guard lock(cacheMutex_);
        const auto it = cache_.find(i);
        if (it != cache_.end()) {
            recent_.splice(recent_.begin(), recent_, it->second.second);
            return it->second.first;
        }
    }
    // Decoded outside the lock, so that workers read their images at the same time.
    const cv::Mat image = imagefile::readImageFile(paths_[i], cv::IMREAD_GRAYSCALE);
    // A file whose size changed since load is refused, so callers can rely on imageSize(i).
    if (image.empty() || image.size() != sizes_[i])
        return cv::Mat();
    const std::lock_guard lock(cacheMutex_);
    // Another thread may have cached this index while this one was decoding it, so it is added
    // only when still absent.
    if (cache_.find(i) == cache_.end())
        remember(i, image);
    return image;
}

} // namespace quellar

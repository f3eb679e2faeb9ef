// What a training run reads: the positive samples of the .vec file and the negative
// (background) images of the negative list.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quellar {

// Every whole record of a .vec file as a w x h 8-bit image (low byte of each value).
class PositiveSamples {
public:
    // False with a sentence in `error` for a file that cannot be opened, is shorter than
    // its header, holds samples of another size than width x height, or holds none.
    bool load(const std::string& path, int width, int height, std::string& error);

    std::size_t size() const { return count_; }
    cv::Mat record(std::size_t i) const; // a view into the loaded bytes
    // Records that can ever pass a cascade: for Haar, those whose interior varies by more
    // than 10 grey levels.
    std::size_t usableCount(cascade::FeatureType type) const;

private:
    int width_ = 0, height_ = 0;
    std::size_t count_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// The negative image list: one path per line (LF, a CR before it dropped, empty lines
// skipped), relative paths taken against the list's folder. Only a regular file is read (a
// pipe would block); a line longer than platform::kLongestListLine is skipped and its number
// put into `unreadableLines` when given.
std::vector<std::string> readNegativeList(const std::string& listPath, bool& readable,
                                          std::vector<std::size_t>* unreadableLines = nullptr);

// The usable negative images, decoded as grey when needed and kept in a cache of bounded size.
class NegativeImages {
public:
    static constexpr std::size_t kDefaultCacheBytes = 256u << 20;
    explicit NegativeImages(std::size_t cacheBytes = kDefaultCacheBytes) : cacheBytes_(cacheBytes) {}

    // Loads every listed image once to check it; only a regular file is read as an image (a
    // pipe would block, a device would never end). `skippedLine` is empty, or one line naming
    // how many images could not be read or are smaller than width x height, and the first few
    // (set when no image is usable too). False with `error` when the list cannot be read or no
    // image is usable.
    bool load(const std::string& listPath, int width, int height, std::string& skippedLine, std::string& error);

    std::size_t size() const { return paths_.size(); }
    const std::string& path(std::size_t i) const { return paths_[i]; }
    // "Negative List Line <n> Cannot Be Read" for each line too long to be a path, from load().
    const std::vector<std::string>& unreadableLines() const { return unreadable_; }
    cv::Size imageSize(std::size_t i) const { return sizes_[i]; }
    // The grey image; empty if it can no longer be read (it was checked at load). Safe to call
    // from several threads at once.
    cv::Mat image(std::size_t i);

private:
    void remember(std::size_t i, const cv::Mat& image);

    std::size_t cacheBytes_;
    std::vector<std::string> paths_;
    std::vector<std::string> unreadable_;
    std::vector<cv::Size> sizes_;
    std::list<std::size_t> recent_; // most recent first
    std::unordered_map<std::size_t, std::pair<cv::Mat, std::list<std::size_t>::iterator>> cache_;
    std::size_t cachedBytes_ = 0;
    std::mutex cacheMutex_;
};

} // namespace quellar

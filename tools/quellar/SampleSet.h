// The samples one stage is trained on (positives first, then negatives), each a w x h grey
// window kept as its integral images, and the table of their feature values.
#pragma once

#include "tools/quellar/FeaturePool.h"
#include "tools/quellar/Integral.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace quellar {

class SampleSet {
public:
    SampleSet(int width, int height, FeatureType type);

    // A w x h 8-bit window. Haar samples must pass the variance rule (every sample the
    // cascade accepted does); false otherwise, and the sample is not added.
    bool add(const cv::Mat& grey, bool positive);
    void reserve(std::size_t count);

    std::size_t size() const { return positive_.size(); }
    std::size_t positiveCount() const { return positives_; }
    bool isPositive(std::size_t i) const { return positive_[i] != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    int step() const { return width_ + 1; }
    FeatureType type() const { return type_; }

    const std::int32_t* sumAt(std::size_t i) const { return sums_.data() + i * area_; }
    const std::int32_t* tiltedAt(std::size_t i) const { return tilted_.data() + i * area_; }
    float normFactor(std::size_t i) const { return norms_[i]; }

private:
    int width_, height_;
    FeatureType type_;
    std::size_t area_; // (w + 1) * (h + 1)
    std::size_t positives_ = 0;
    std::vector<std::int32_t> sums_;
    std::vector<std::int32_t> tilted_;
    std::vector<float> norms_;
    std::vector<std::uint8_t> positive_;
};

// Sample indices in ascending order of value, equal values by index (-0 counts as 0).
void sortByValue(const float* values, std::size_t n, std::uint32_t* order, std::vector<std::uint64_t>& keys);

// Feature values of every sample for one feature: Haar values as floats, LBP codes as bytes,
// and for Haar the samples in ascending order of value (ties by sample index). The first
// features are kept in memory within the two byte limits; the rest are computed on demand.
class FeatureTable {
public:
    FeatureTable(const FeaturePool& pool, const SampleSet& samples, std::size_t valueCacheBytes,
                 std::size_t orderCacheBytes);

    std::size_t featureCount() const { return pool_.size(); }
    std::size_t cachedValues() const { return cachedValues_; }
    std::size_t cachedOrders() const { return cachedOrders_; }

    // The values of feature f, from the cache or computed into `scratch`.
    const float* haarValues(std::size_t f, std::vector<float>& scratch) const;
    const std::uint8_t* lbpCodes(std::size_t f, std::vector<std::uint8_t>& scratch) const;
    // Samples by ascending value of feature f (Haar), from the cache or sorted into `scratch`.
    const std::uint32_t* haarOrder(std::size_t f, const float* values, std::vector<std::uint32_t>& scratch) const;

    // One value, computed directly.
    float haarValue(std::size_t f, std::size_t sample) const;
    int lbpCode(std::size_t f, std::size_t sample) const;

private:
    void computeHaar(std::size_t f, float* out) const;
    void computeLbp(std::size_t f, std::uint8_t* out) const;

    const FeaturePool& pool_;
    const SampleSet& samples_;
    std::size_t cachedValues_ = 0;
    std::size_t cachedOrders_ = 0;
    std::vector<float> haarCache_;
    std::vector<std::uint8_t> lbpCache_;
    std::vector<std::uint32_t> orderCache_;
};

} // namespace quellar

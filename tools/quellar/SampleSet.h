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

// How much of a stage's feature table is kept in memory: values of the first `valueFeatures`
// features and sorted orders of the first `orderFeatures`, never more bytes than the caps.
struct CachePlan {
    std::size_t valueFeatures = 0;
    std::size_t orderFeatures = 0;
    std::size_t valueBytes = 0;
    std::size_t orderBytes = 0;
    std::size_t orderIndexBytes = 4; // 2 while a stage has at most 65,535 samples
};
CachePlan planCaches(FeatureType type, std::size_t features, std::size_t samples, std::size_t valueCapBytes,
                     std::size_t orderCapBytes);

// Samples in ascending order of one feature's value: 16-bit or 32-bit indices.
struct OrderView {
    const std::uint16_t* small = nullptr;
    const std::uint32_t* large = nullptr;
};

// Feature values of every sample for one feature: Haar values as floats, LBP codes as bytes,
// and for Haar the samples in ascending order of value (ties by sample index). What the plan
// covers is computed once (on `threads` threads); the rest is computed on demand.
class FeatureTable {
public:
    FeatureTable(const FeaturePool& pool, const SampleSet& samples, const CachePlan& plan, int threads = 1);
    // The plan that fits the two caps.
    FeatureTable(const FeaturePool& pool, const SampleSet& samples, std::size_t valueCacheBytes,
                 std::size_t orderCacheBytes, int threads = 1);

    std::size_t featureCount() const { return pool_.size(); }
    std::size_t sampleCount() const { return samples_.size(); }
    std::size_t cachedValues() const { return plan_.valueFeatures; }
    std::size_t cachedOrders() const { return plan_.orderFeatures; }
    const CachePlan& plan() const { return plan_; }

    // The values of feature f, from the cache or computed into `scratch`.
    const float* haarValues(std::size_t f, std::vector<float>& scratch) const;
    const std::uint8_t* lbpCodes(std::size_t f, std::vector<std::uint8_t>& scratch) const;
    // Samples by ascending value of feature f (Haar), from the cache or sorted into `scratch`.
    OrderView haarOrder(std::size_t f, const float* values, std::vector<std::uint32_t>& scratch,
                        std::vector<std::uint64_t>& sortScratch) const;

    // One value, computed directly.
    float haarValue(std::size_t f, std::size_t sample) const;
    int lbpCode(std::size_t f, std::size_t sample) const;

private:
    void computeHaar(std::size_t f, float* out) const;
    void computeLbp(std::size_t f, std::uint8_t* out) const;

    const FeaturePool& pool_;
    const SampleSet& samples_;
    CachePlan plan_;
    std::vector<float> haarCache_;
    std::vector<std::uint8_t> lbpCache_;
    std::vector<std::uint16_t> smallOrders_;
    std::vector<std::uint32_t> largeOrders_;
};

} // namespace quellar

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
    SampleSet(int width, int height, cascade::FeatureType type);

    // A w x h 8-bit window. Haar samples must pass the variance rule (every sample the
    // cascade accepted does); false otherwise, and the sample is not added.
    bool add(const cv::Mat& grey, bool positive);
    void reserve(std::size_t count);

    std::size_t size() const { return positive_.size(); }
    std::size_t positiveCount() const { return positives_; }
    bool isPositive(std::size_t i) const { return positive_[i] != 0; }
    int height() const { return height_; }
    int step() const { return width_ + 1; }
    cascade::FeatureType type() const { return type_; }

    const std::int32_t* sumAt(std::size_t i) const { return sums_.data() + i * area_; }
    const std::int32_t* tiltedAt(std::size_t i) const { return tilted_.data() + i * area_; }
    float normFactor(std::size_t i) const { return norms_[i]; }

private:
    int width_, height_;
    cascade::FeatureType type_;
    std::size_t area_; // (w + 1) * (h + 1)
    std::size_t positives_ = 0;
    std::vector<std::int32_t> sums_;
    std::vector<std::int32_t> tilted_;
    std::vector<float> norms_;
    std::vector<std::uint8_t> positive_;
};

// Sample indices in ascending order of value, equal values by index (-0 counts as 0).
void sortByValue(const float* values, std::size_t n, std::uint32_t* order, std::vector<std::uint64_t>& keys);
void sortByValue(const float* values, std::size_t n, std::uint16_t* order, std::vector<std::uint64_t>& keys);

// How much of a stage's feature table is kept in memory: values of the first `valueFeatures`
// features and sorted orders of the first `orderFeatures`, never more bytes than the caps.
struct CachePlan {
    std::size_t valueFeatures = 0;
    std::size_t orderFeatures = 0;
    std::size_t valueBytes = 0;
    std::size_t orderBytes = 0;
    std::size_t orderIndexBytes = 4; // 2 while a stage has at most 65,535 samples
};
CachePlan planCaches(cascade::FeatureType type, std::size_t features, std::size_t samples, std::size_t valueCapBytes,
                     std::size_t orderCapBytes);

// Memory for a large table, left uninitialised, in pages as large as the system gives: a
// stage's tables are as large as the caps allow, and zeroing them on one thread, or faulting
// them in 4 KiB at a time, took about as long as filling them.
class LargeAllocation {
public:
    LargeAllocation() = default;
    explicit LargeAllocation(std::size_t bytes);
    ~LargeAllocation();
    LargeAllocation(LargeAllocation&& other) noexcept;
    LargeAllocation& operator=(LargeAllocation&& other) noexcept;
    LargeAllocation(const LargeAllocation&) = delete;
    LargeAllocation& operator=(const LargeAllocation&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// An array of plain values kept for the next table, grown only when a table needs more.
template <class T>
class RawBuffer {
public:
    T* take(std::size_t count)
    {
        if (count * sizeof(T) > memory_.size()) {
            memory_ = LargeAllocation();
            memory_ = LargeAllocation(count * sizeof(T));
        }
        return static_cast<T*>(memory_.data());
    }

private:
    LargeAllocation memory_;
};

// The memory of one stage's table, handed on to the next stage's (every stage has the same
// number of samples, so the same table size).
struct FeatureTableMemory {
    RawBuffer<float> values;
    RawBuffer<std::uint8_t> codes;
    RawBuffer<std::uint16_t> smallOrders;
    RawBuffer<std::uint32_t> largeOrders;
};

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
    // Features are computed and searched in blocks of this many: a block's values of a tile
    // of samples are computed while the tile's integral images are in the core's cache.
    static constexpr std::size_t kBlock = 32;

    // `memory`, when given, holds the table's caches and must outlive it.
    FeatureTable(const FeaturePool& pool, const SampleSet& samples, const CachePlan& plan, int threads = 1,
                 FeatureTableMemory* memory = nullptr);
    // The plan that fits the two caps.
    FeatureTable(const FeaturePool& pool, const SampleSet& samples, std::size_t valueCacheBytes,
                 std::size_t orderCacheBytes, int threads = 1);

    std::size_t featureCount() const { return pool_.size(); }
    std::size_t cachedValues() const { return plan_.valueFeatures; }
    std::size_t cachedOrders() const { return plan_.orderFeatures; }

    // The values of feature f, from the cache or computed into `scratch`.
    const float* haarValues(std::size_t f, std::vector<float>& scratch) const;
    // The values of features [first, last) (at most kBlock of them) into values[f - first],
    // from the cache or computed into `scratch` together.
    void haarValues(std::size_t first, std::size_t last, std::vector<float>& scratch, const float** values) const;
    const std::uint8_t* lbpCodes(std::size_t f, std::vector<std::uint8_t>& scratch) const;
    // Samples by ascending value of feature f (Haar), from the cache or sorted into `scratch`.
    OrderView haarOrder(std::size_t f, const float* values, std::vector<std::uint32_t>& scratch,
                        std::vector<std::uint64_t>& sortScratch) const;

    // One value, computed directly.
    float haarValue(std::size_t f, std::size_t sample) const;
    int lbpCode(std::size_t f, std::size_t sample) const;

private:
    // Features [first, last) into out + (f - first) * n.
    void computeHaar(std::size_t first, std::size_t last, float* out) const;
    void computeLbp(std::size_t f, std::uint8_t* out) const;

    const FeaturePool& pool_;
    const SampleSet& samples_;
    CachePlan plan_;
    FeatureTableMemory ownMemory_;
    float* haarCache_ = nullptr;
    std::uint8_t* lbpCache_ = nullptr;
    std::uint16_t* smallOrders_ = nullptr;
    std::uint32_t* largeOrders_ = nullptr;
};

} // namespace quellar

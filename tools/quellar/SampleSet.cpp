#include "tools/quellar/SampleSet.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace quellar {

namespace {

// Float bits turned so that unsigned order is numeric order (no NaN among feature values).
std::uint32_t orderedBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

} // namespace

void sortByValue(const float* values, std::size_t n, std::uint32_t* order, std::vector<std::uint64_t>& scratch)
{
    // A stable least-significant-byte radix sort of (key, index) pairs: indices start in
    // ascending order, so equal values keep it.
    scratch.resize(2 * n);
    std::uint64_t* from = scratch.data();
    std::uint64_t* to = scratch.data() + n;
    std::uint32_t counts[4][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t key = orderedBits(values[i] == 0.f ? 0.f : values[i]);
        from[i] = (static_cast<std::uint64_t>(key) << 32) | i;
        for (int b = 0; b < 4; ++b)
            ++counts[b][(key >> (8 * b)) & 0xFF];
    }
    for (int b = 0; b < 4; ++b) {
        std::uint32_t* count = counts[b];
        if (n == 0 || count[(from[0] >> (32 + 8 * b)) & 0xFF] == n)
            continue; // every key has the same byte here
        std::uint32_t start = 0;
        for (int v = 0; v < 256; ++v) {
            const std::uint32_t c = count[v];
            count[v] = start;
            start += c;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[count[(from[i] >> (32 + 8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(from[i]);
}

SampleSet::SampleSet(int width, int height, FeatureType type)
    : width_(width), height_(height), type_(type), area_(static_cast<std::size_t>(width + 1) * (height + 1))
{
}

void SampleSet::reserve(std::size_t count)
{
    sums_.reserve(count * area_);
    if (type_ == FeatureType::Haar)
        tilted_.reserve(count * area_);
    norms_.reserve(count);
    positive_.reserve(count);
}

bool SampleSet::add(const cv::Mat& grey, bool positive)
{
    CV_Assert(grey.type() == CV_8UC1 && grey.cols == width_ && grey.rows == height_);
    const bool haar = type_ == FeatureType::Haar;
    const IntegralImage integral(grey, haar);
    float norm = 1.f;
    if (haar && !haarNormFactor(integral, 0, 0, width_, height_, norm))
        return false;
    const auto append = [this](std::vector<std::int32_t>& to, const cv::Mat& from) {
        for (int r = 0; r < from.rows; ++r) {
            const auto* row = from.ptr<std::int32_t>(r);
            to.insert(to.end(), row, row + from.cols);
        }
    };
    append(sums_, integral.sum);
    if (haar)
        append(tilted_, integral.tilted);
    norms_.push_back(norm);
    positive_.push_back(positive ? 1 : 0);
    if (positive)
        ++positives_;
    return true;
}

FeatureTable::FeatureTable(const FeaturePool& pool, const SampleSet& samples, std::size_t valueCacheBytes,
                           std::size_t orderCacheBytes)
    : pool_(pool), samples_(samples)
{
    const std::size_t n = samples.size();
    const bool haar = pool.type() == FeatureType::Haar;
    if (n == 0)
        return;
    const std::size_t valueBytes = n * (haar ? sizeof(float) : sizeof(std::uint8_t));
    cachedValues_ = std::min(pool.size(), valueCacheBytes / valueBytes);
    if (haar) {
        cachedOrders_ = std::min(cachedValues_, orderCacheBytes / (n * sizeof(std::uint32_t)));
        haarCache_.resize(cachedValues_ * n);
        std::vector<std::uint64_t> keys;
        orderCache_.resize(cachedOrders_ * n);
        for (std::size_t f = 0; f < cachedValues_; ++f) {
            float* values = haarCache_.data() + f * n;
            computeHaar(f, values);
            if (f < cachedOrders_) {
                sortByValue(values, n, orderCache_.data() + f * n, keys);
            }
        }
    } else {
        lbpCache_.resize(cachedValues_ * n);
        for (std::size_t f = 0; f < cachedValues_; ++f)
            computeLbp(f, lbpCache_.data() + f * n);
    }
}

void FeatureTable::computeHaar(std::size_t f, float* out) const
{
    const PreparedHaarFeature prepared = prepareHaarFeature(pool_.haarFeature(f), samples_.step());
    for (std::size_t i = 0; i < samples_.size(); ++i)
        out[i] = haarFeatureValue(prepared, samples_.sumAt(i), samples_.tiltedAt(i), samples_.normFactor(i));
}

void FeatureTable::computeLbp(std::size_t f, std::uint8_t* out) const
{
    const PreparedLbpFeature prepared = prepareLbpFeature(pool_.lbpFeature(f), samples_.step());
    for (std::size_t i = 0; i < samples_.size(); ++i)
        out[i] = static_cast<std::uint8_t>(quellar::lbpCode(prepared, samples_.sumAt(i)));
}

const float* FeatureTable::haarValues(std::size_t f, std::vector<float>& scratch) const
{
    if (f < cachedValues_)
        return haarCache_.data() + f * samples_.size();
    scratch.resize(samples_.size());
    computeHaar(f, scratch.data());
    return scratch.data();
}

const std::uint8_t* FeatureTable::lbpCodes(std::size_t f, std::vector<std::uint8_t>& scratch) const
{
    if (f < cachedValues_)
        return lbpCache_.data() + f * samples_.size();
    scratch.resize(samples_.size());
    computeLbp(f, scratch.data());
    return scratch.data();
}

const std::uint32_t* FeatureTable::haarOrder(std::size_t f, const float* values, std::vector<std::uint32_t>& scratch) const
{
    const std::size_t n = samples_.size();
    if (f < cachedOrders_)
        return orderCache_.data() + f * n;
    scratch.resize(n);
    std::vector<std::uint64_t> keys;
    sortByValue(values, n, scratch.data(), keys);
    return scratch.data();
}

float FeatureTable::haarValue(std::size_t f, std::size_t sample) const
{
    if (f < cachedValues_)
        return haarCache_[f * samples_.size() + sample];
    const PreparedHaarFeature prepared = prepareHaarFeature(pool_.haarFeature(f), samples_.step());
    return haarFeatureValue(prepared, samples_.sumAt(sample), samples_.tiltedAt(sample), samples_.normFactor(sample));
}

int FeatureTable::lbpCode(std::size_t f, std::size_t sample) const
{
    if (f < cachedValues_)
        return lbpCache_[f * samples_.size() + sample];
    const PreparedLbpFeature prepared = prepareLbpFeature(pool_.lbpFeature(f), samples_.step());
    return quellar::lbpCode(prepared, samples_.sumAt(sample));
}

} // namespace quellar

/*
 * Holds training windows as packed integral images and builds the table of their feature values.
 * SampleSet::add appends each window's sum image, plus for Haar its tilted image and norm factor,
 * at the same index in flat arrays, and FeatureTable reads them back through sumAt and tiltedAt.
 * planCaches decides how many features' values and sorted orders fit under byte caps. The
 * FeatureTable constructor fills those in parallel into RawBuffer memory; its accessors serve
 * cached features directly and compute the others into caller scratch. A byte-wise radix sort
 * gives each Haar feature's sample order.
 */
#include "tools/quellar/SampleSet.h"

#include "tools/quellar/Parallel.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

#include <sys/mman.h>

namespace quellar {

namespace {

// Float bits turned so that unsigned order is numeric order (no NaN among feature values).
std::uint32_t orderedBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Negative floats have every bit flipped, so larger magnitudes sort lower, while non-negative
    // ones get the sign bit set and sort above every negative. For example, 1.0f (0x3F800000)
    // becomes 0xBF800000, and -1.0f (0xBF800000) becomes 0x407FFFFF.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

} // namespace

namespace {

// A stable least-significant-byte radix sort of (key, index) pairs: indices start in
// ascending order, so equal values keep it.
template <class Index>
void radixSortByValue(const float* values, std::size_t n, Index* order, std::vector<std::uint64_t>& scratch)
{
    scratch.resize(2 * n);
    std::uint64_t* from = scratch.data();
    std::uint64_t* to = scratch.data() + n;
    std::uint32_t counts[4][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        // -0 is turned into +0 first, so the two compare equal and tie by index. The key sits in
        // the high 32 bits and the sample index in the low 32.
        const std::uint32_t key = orderedBits(values[i] == 0.f ? 0.f : values[i]);
        from[i] = (static_cast<std::uint64_t>(key) << 32) | i;
        // Counts for all four key bytes are gathered in this single pass over the data.
        for (int b = 0; b < 4; ++b)
            ++counts[b][(key >> (8 * b)) & 0xFF];
    }
    for (int b = 0; b < 4; ++b) {
        std::uint32_t* count = counts[b];
        // A byte shared by every key would leave the order unchanged, so its pass is skipped; n ==
        // 0 skips all four.
        if (n == 0 || count[(from[0] >> (32 + 8 * b)) & 0xFF] == n)
            continue; // every key has the same byte here
        std::uint32_t start = 0;
        // Turns each byte value's count into the first slot that value fills.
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
        order[i] = static_cast<Index>(from[i]);
}

} // namespace

void sortByValue(const float* values, std::size_t n, std::uint32_t* order, std::vector<std::uint64_t>& scratch)
{
    radixSortByValue(values, n, order, scratch);
}

void sortByValue(const float* values, std::size_t n, std::uint16_t* order, std::vector<std::uint64_t>& scratch)
{
    radixSortByValue(values, n, order, scratch);
}

LargeAllocation::LargeAllocation(std::size_t bytes) : bytes_(bytes)
{
    // Zero bytes map nothing and leave data null, which the destructor checks.
    if (bytes == 0)
        return;
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc(); // the run's out-of-memory handling says so
    ::madvise(memory, bytes, MADV_HUGEPAGE); // a hint: without it the pages are small
    data_ = memory;
}

LargeAllocation::~LargeAllocation()
{
    if (data_)
        ::munmap(data_, bytes_);
}

// The source is left null and zero-sized, so its destructor unmaps nothing.
LargeAllocation::LargeAllocation(LargeAllocation&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0))
{
}

LargeAllocation& LargeAllocation::operator=(LargeAllocation&& other) noexcept
{
    // A self-move does nothing; otherwise the current mapping is released before the other's is
    // taken over.
    if (this != &other) {
        if (data_)
            ::munmap(data_, bytes_);
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

// An integral image has one more row and column than the window, hence (w + 1) * (h + 1) entries
// per sample.
SampleSet::SampleSet(int width, int height, cascade::FeatureType type)
    : width_(width), height_(height), type_(type), area_(static_cast<std::size_t>(width + 1) * (height + 1))
{
}

void SampleSet::reserve(std::size_t count)
{
    sums_.reserve(count * area_);
    // Tilted images are kept only for Haar features.
    if (type_ == cascade::FeatureType::Haar)
        tilted_.reserve(count * area_);
    norms_.reserve(count);
    positive_.reserve(count);
}

bool SampleSet::add(const cv::Mat& grey, bool positive)
{
    // OpenCV's assertion throws when the window has the wrong type or size.
    CV_Assert(grey.type() == CV_8UC1 && grey.cols == width_ && grey.rows == height_);
    const bool haar = type_ == cascade::FeatureType::Haar;
    const IntegralImage integral(grey, haar);
    float norm = 1.f;
    // A rejected window returns before anything is appended, so every array keeps exactly one
    // entry per sample.
    if (haar && !haarNormFactor(integral, 0, 0, width_, height_, norm))
        return false;
    const auto append = [](std::vector<std::int32_t>& to, const cv::Mat& from) {
        // Copying row by row through ptr packs a window correctly even when it is a view into a
        // larger image with padded rows.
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

CachePlan planCaches(cascade::FeatureType type, std::size_t features, std::size_t samples, std::size_t valueCapBytes,
                     std::size_t orderCapBytes)
{
    CachePlan plan;
    if (samples == 0 || features == 0)
        return plan;
    const bool haar = type == cascade::FeatureType::Haar;
    // The bytes one feature takes over all samples: Haar values are floats and LBP codes are
    // bytes.
    const std::size_t valueRow = samples * (haar ? sizeof(float) : sizeof(std::uint8_t));
    // Example: 10,000 Haar samples take 40,000 bytes per feature, so a 1 GiB cap holds 26,843
    // features, further capped at the pool size.
    plan.valueFeatures = std::min(features, valueCapBytes / valueRow);
    plan.valueBytes = plan.valueFeatures * valueRow;
    // Only Haar gets sorted orders; an LBP plan leaves orderFeatures at 0.
    if (haar) {
        plan.orderIndexBytes = samples <= 65535 ? 2 : 4;
        const std::size_t orderRow = samples * plan.orderIndexBytes;
        plan.orderFeatures = std::min(features, orderCapBytes / orderRow);
        plan.orderBytes = plan.orderFeatures * orderRow;
    }
    return plan;
}

FeatureTable::FeatureTable(const FeaturePool& pool, const SampleSet& samples, std::size_t valueCacheBytes,
                           std::size_t orderCacheBytes, int threads)
    : FeatureTable(pool, samples, planCaches(pool.type(), pool.size(), samples.size(), valueCacheBytes, orderCacheBytes),
                   threads)
{
}

FeatureTable::FeatureTable(const FeaturePool& pool, const SampleSet& samples, const CachePlan& plan, int threads,
                           FeatureTableMemory* memory)
    : pool_(pool), samples_(samples), plan_(plan)
{
    const std::size_t n = samples.size();
    if (n == 0)
        return;
    // Given memory is reused as is, and take remaps only when a request is larger. Cached rows are
    // therefore overwritten by the fill below rather than cleared.
    FeatureTableMemory& buffers = memory ? *memory : ownMemory_;
    if (pool.type() == cascade::FeatureType::Haar) {
        haarCache_ = buffers.values.take(plan_.valueFeatures * n);
        // Only one order buffer is taken, matching the index width the plan chose.
        if (plan_.orderIndexBytes == 2)
            smallOrders_ = buffers.smallOrders.take(plan_.orderFeatures * n);
        else
            largeOrders_ = buffers.largeOrders.take(plan_.orderFeatures * n);
        // Features in blocks handed out as workers come free: a block past the value cache costs
        // more than one within it. Each feature's values and order land in its own rows.
        const std::size_t filled = std::max(plan_.valueFeatures, plan_.orderFeatures);
        // One scratch per worker index, since parallelBlocks hands blocks to workers 0 to threads
        // - 1 and each worker runs one block at a time.
        std::vector<std::vector<float>> scratches(static_cast<std::size_t>(std::max(1, threads)));
        std::vector<std::vector<std::uint64_t>> keyScratches(scratches.size());
        parallelBlocks(filled, kBlock, threads, [&](std::size_t begin, std::size_t end, int worker) {
            std::vector<float>& scratch = scratches[static_cast<std::size_t>(worker)];
            std::vector<std::uint64_t>& keys = keyScratches[static_cast<std::size_t>(worker)];
            // Splits the block at the value cache's end. With 40 cached features, block [32, 64)
            // computes 32..39 into the cache and 40..63 into scratch, where they stay only long
            // enough to be sorted.
            const std::size_t cachedEnd = std::clamp(plan_.valueFeatures, begin, end);
            if (cachedEnd > begin)
                computeHaar(begin, cachedEnd, haarCache_ + begin * n);
            if (end > cachedEnd) {
                scratch.resize((end - cachedEnd) * n);
                computeHaar(cachedEnd, end, scratch.data());
            }
            // Only features within the order cache are sorted here.
            for (std::size_t f = begin; f < std::min(end, plan_.orderFeatures); ++f) {
                const float* values = f < cachedEnd ? haarCache_ + f * n : scratch.data() + (f - cachedEnd) * n;
                if (plan_.orderIndexBytes == 2)
                    sortByValue(values, n, smallOrders_ + f * n, keys);
                else
                    sortByValue(values, n, largeOrders_ + f * n, keys);
            }
        });
    } else {
        lbpCache_ = buffers.codes.take(plan_.valueFeatures * n);
        // LBP features have no order, so only the cached codes are computed.
        parallelBlocks(plan_.valueFeatures, kBlock, threads, [&](std::size_t begin, std::size_t end, int) {
            for (std::size_t f = begin; f < end; ++f)
                computeLbp(f, lbpCache_ + f * n);
        });
    }
}

void FeatureTable::computeHaar(std::size_t first, std::size_t last, float* out) const
{
    // Samples in tiles whose integral images (sum and tilted) stay in the core's own cache
    // while every feature of the block reads them.
    constexpr std::size_t kTile = 48;
    const std::size_t n = samples_.size();
    PreparedHaarFeature prepared[kBlock];
    // Each block prepares up to kBlock features once, then walks the samples tile by tile, so
    // every feature of the block reads a tile's integral images before the next tile is touched.
    for (std::size_t start = first; start < last; start += kBlock) {
        const std::size_t stop = std::min(last, start + kBlock);
        for (std::size_t f = start; f < stop; ++f)
            prepared[f - start] = prepareHaarFeature(pool_.haarFeature(f), samples_.step());
        for (std::size_t tile = 0; tile < n; tile += kTile) {
            const std::size_t tileEnd = std::min(n, tile + kTile);
            for (std::size_t f = start; f < stop; ++f) {
                const PreparedHaarFeature& feature = prepared[f - start];
                // Row f - first of out belongs to feature f and is n floats long.
                float* row = out + (f - first) * n;
                for (std::size_t i = tile; i < tileEnd; ++i)
                    row[i] = haarFeatureValue(feature, samples_.sumAt(i), samples_.tiltedAt(i), samples_.normFactor(i));
            }
        }
    }
}

void FeatureTable::computeLbp(std::size_t f, std::uint8_t* out) const
{
    const PreparedLbpFeature prepared = prepareLbpFeature(pool_.lbpFeature(f), samples_.step());
    for (std::size_t i = 0; i < samples_.size(); ++i)
        out[i] = static_cast<std::uint8_t>(quellar::lbpCode(prepared, samples_.sumAt(i)));
}

const float* FeatureTable::haarValues(std::size_t f, std::vector<float>& scratch) const
{
    // Cached features are served straight from the table. Others are computed into scratch, and
    // the returned pointer refers to it until scratch is next changed.
    if (f < plan_.valueFeatures)
        return haarCache_ + f * samples_.size();
    scratch.resize(samples_.size());
    computeHaar(f, f + 1, scratch.data());
    return scratch.data();
}

void FeatureTable::haarValues(std::size_t first, std::size_t last, std::vector<float>& scratch,
                              const float** values) const
{
    const std::size_t n = samples_.size();
    // Same split as in the constructor: features below valueFeatures come from the cache, and the
    // rest are computed together in one computeHaar call.
    const std::size_t cachedEnd = std::clamp(plan_.valueFeatures, first, last);
    for (std::size_t f = first; f < cachedEnd; ++f)
        values[f - first] = haarCache_ + f * n;
    if (last == cachedEnd)
        return;
    scratch.resize((last - cachedEnd) * n);
    computeHaar(cachedEnd, last, scratch.data());
    for (std::size_t f = cachedEnd; f < last; ++f)
        values[f - first] = scratch.data() + (f - cachedEnd) * n;
}

const std::uint8_t* FeatureTable::lbpCodes(std::size_t f, std::vector<std::uint8_t>& scratch) const
{
    if (f < plan_.valueFeatures)
        return lbpCache_ + f * samples_.size();
    scratch.resize(samples_.size());
    computeLbp(f, scratch.data());
    return scratch.data();
}

OrderView FeatureTable::haarOrder(std::size_t f, const float* values, std::vector<std::uint32_t>& scratch,
                                  std::vector<std::uint64_t>& sortScratch) const
{
    const std::size_t n = samples_.size();
    // values is read only when feature f has no cached order, and it must then hold f's values,
    // such as those haarValues returns.
    if (f < plan_.orderFeatures) {
        if (plan_.orderIndexBytes == 2)
            return OrderView{smallOrders_ + f * n, nullptr};
        return OrderView{nullptr, largeOrders_ + f * n};
    }
    // An uncached order always comes back as 32-bit indices in scratch.
    scratch.resize(n);
    sortByValue(values, n, scratch.data(), sortScratch);
    return OrderView{nullptr, scratch.data()};
}

float FeatureTable::haarValue(std::size_t f, std::size_t sample) const
{
    if (f < plan_.valueFeatures)
        return haarCache_[f * samples_.size() + sample];
    // An uncached single value prepares the feature on every call, so a loop over samples is
    // cheaper through haarValues.
    const PreparedHaarFeature prepared = prepareHaarFeature(pool_.haarFeature(f), samples_.step());
    return haarFeatureValue(prepared, samples_.sumAt(sample), samples_.tiltedAt(sample), samples_.normFactor(sample));
}

int FeatureTable::lbpCode(std::size_t f, std::size_t sample) const
{
    if (f < plan_.valueFeatures)
        return lbpCache_[f * samples_.size() + sample];
    // As for Haar, an uncached code prepares the feature on every call.
    const PreparedLbpFeature prepared = prepareLbpFeature(pool_.lbpFeature(f), samples_.step());
    return quellar::lbpCode(prepared, samples_.sumAt(sample));
}

} // namespace quellar

// Speed must not change results: caps that cover none, part or all of the feature table, and
// one thread or four, all give the same cascade.xml bytes. And the cache planner keeps to its caps.
#include "TrainingFixture.h"

#include "tools/quellar/Parallel.h"
#include "tools/quellar/SampleSet.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <regex>

using namespace cascade;
using namespace quellar;
using namespace quellar::testing;

// Sweeps every feature type, feature count, sample count and cap, with the order cap set to half
// the value cap. Cap 0 and the sample counts 65535 and 65536 are included because the order index
// width changes between those two counts.
TEST(CachePlanner, NeverExceedsTheCapsAndCoversTheMostThatFits)
{
    for (const FeatureType type : {FeatureType::Haar, FeatureType::Lbp})
        for (const std::size_t features : {1ul, 1000ul, 263728ul, 4300000ul})
            for (const std::size_t samples : {1ul, 200ul, 65535ul, 65536ul, 300000ul})
                for (const std::size_t cap : {0ul, 1ul << 20, 100ul << 20, 1024ul << 20}) {
                    const CachePlan plan = planCaches(type, features, samples, cap, cap / 2);
                    // Per the checks below, a Haar value row costs 4 bytes per sample and an LBP
                    // row costs 1 byte.
                    const std::size_t valueRow = samples * (type == FeatureType::Haar ? 4 : 1);
                    EXPECT_LE(plan.valueBytes, cap);
                    EXPECT_EQ(plan.valueBytes, plan.valueFeatures * valueRow);
                    EXPECT_LE(plan.valueFeatures, features);
                    // One more feature would not fit, unless all are covered.
                    EXPECT_TRUE(plan.valueFeatures == features || (plan.valueFeatures + 1) * valueRow > cap);
                    if (type == FeatureType::Haar) {
                        // Orders use 2-byte sample indices up to 65535 samples and 4-byte indices
                        // from 65536 samples on. So 65535 samples give 2, and 65536 give 4.
                        EXPECT_EQ(plan.orderIndexBytes, samples <= 65535 ? 2u : 4u);
                        const std::size_t orderRow = samples * plan.orderIndexBytes;
                        EXPECT_LE(plan.orderBytes, cap / 2);
                        EXPECT_EQ(plan.orderBytes, plan.orderFeatures * orderRow);
                        // The same rule of fitting as many as possible applies to orders, measured
                        // against the half cap.
                        EXPECT_TRUE(plan.orderFeatures == features || (plan.orderFeatures + 1) * orderRow > cap / 2);
                    } else {
                        EXPECT_EQ(plan.orderFeatures, 0u) << "LBP splits need no sorted orders";
                    }
                }
}

// Features are computed in blocks over tiles of samples, on several threads, into memory kept
// from an earlier, larger table: every value is still the one computed directly, and every
// order sorts by value with ties by sample index, on both sides of the caches' ends.
TEST(FeatureTable, BlocksTilesAndKeptMemoryGiveTheDirectValues)
{
    // Builds 130 random 12x12 samples. The label flag alternates with the running count, and every
    // third sample is blurred so that equal feature values occur and the tie order gets tested.
    SampleSet samples(12, 12, FeatureType::Haar);
    cv::RNG rng(11);
    while (samples.size() < 130) {
        cv::Mat window(12, 12, CV_8UC1);
        rng.fill(window, cv::RNG::UNIFORM, 0, 256);
        if (samples.size() % 3 == 0)
            cv::GaussianBlur(window, window, cv::Size(5, 5), 2); // smooth ones give equal values
        samples.add(window, samples.size() % 2 == 0);
    }
    const FeaturePool pool = FeaturePool::haar(12, 12, HaarMode::All);
    FeatureTableMemory memory;
    {
        // This first table, with 8 MiB caps, caches every value. It lives in its own scope, so it
        // is destroyed before the smaller table reuses the same memory object.
        const FeatureTable earlier(pool, samples,
                                   planCaches(FeatureType::Haar, pool.size(), samples.size(), 8 << 20, 8 << 20), 3, &memory);
        ASSERT_EQ(earlier.cachedValues(), pool.size());
    }
    // Values for a part of the pool that ends inside a block, orders for a larger part.
    CachePlan plan = planCaches(FeatureType::Haar, pool.size(), samples.size(), 8 << 20, 8 << 20);
    // Values cover a third of the pool plus five, and orders cover two thirds. So some features
    // have both cached, some only orders, and the rest neither.
    plan.valueFeatures = pool.size() / 3 + 5;
    plan.orderFeatures = 2 * pool.size() / 3;
    const FeatureTable table(pool, samples, plan, 3, &memory);
    std::vector<float> scratch, blockScratch;
    std::vector<std::uint32_t> orderScratch;
    std::vector<std::uint64_t> sortScratch;
    int mismatches = 0;
    // Walks the pool block by block; the last block may be shorter than kBlock.
    for (std::size_t first = 0; first < pool.size(); first += FeatureTable::kBlock) {
        const std::size_t last = std::min(pool.size(), first + FeatureTable::kBlock);
        const float* block[FeatureTable::kBlock];
        // This fills one value pointer per feature in [first, last). Each pointer is then checked
        // with exact float equality against the single-feature lookup, the per-sample lookup and
        // the direct computation.
        table.haarValues(first, last, blockScratch, block);
        for (std::size_t f = first; f < last; ++f) {
            const PreparedHaarFeature prepared = prepareHaarFeature(pool.haarFeature(f), samples.step());
            const float* values = table.haarValues(f, scratch);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const float direct =
                    haarFeatureValue(prepared, samples.sumAt(i), samples.tiltedAt(i), samples.normFactor(i));
                mismatches += values[i] != direct || block[f - first][i] != direct || table.haarValue(f, i) != direct;
            }
            // The order must be ascending by value, with equal values in ascending sample index.
            const OrderView order = table.haarOrder(f, values, orderScratch, sortScratch);
            for (std::size_t k = 1; k < samples.size(); ++k) {
                // The view holds either 16-bit or 32-bit indices; whichever pointer is set is the
                // one read.
                const std::size_t a = order.small ? order.small[k - 1] : order.large[k - 1];
                const std::size_t b = order.small ? order.small[k] : order.large[k];
                mismatches += values[a] > values[b] || (values[a] == values[b] && a > b);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Splits 1000 items with a grain of 7 for 1, 3 and 8 threads. A failure thrown inside one block
// must come back out of parallelBlocks.
TEST(ParallelBlocks, EveryItemOnceInBlocksOfTheGrainAndAFailureReachesTheCaller)
{
    constexpr std::size_t kItems = 1000;
    for (const int threads : {1, 3, 8}) {
        std::vector<std::atomic<int>> calls(kItems);
        std::atomic<bool> wellFormed{true};
        parallelBlocks(kItems, 7, threads, [&](std::size_t begin, std::size_t end, int worker) {
            // A block must start at a multiple of 7, span at most 7 items, stay within 1000, and
            // carry a worker id in [0, threads). Since 1000 = 142 * 7 + 6, the last block is 994
            // to 1000.
            if (begin % 7 != 0 || end > begin + 7 || end > kItems || worker < 0 || worker >= threads)
                wellFormed = false;
            for (std::size_t i = begin; i < end; ++i)
                ++calls[i];
        });
        EXPECT_TRUE(wellFormed) << threads << " threads";
        // Every item must be counted exactly once across all blocks and workers.
        EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& c) { return c == 1; }))
            << threads << " threads";
    }
    // With grain 10, the block starting at 500 throws bad_alloc, and the same exception type must
    // reach this call.
    EXPECT_THROW(parallelBlocks(kItems, 10, 4,
                                [](std::size_t begin, std::size_t, int) {
                                    if (begin == 500)
                                        throw std::bad_alloc();
                                }),
                 std::bad_alloc);
}

namespace {

// name becomes the test suffix and also turns off the coverage check for "Lbp". The options are
// extra flag/value pairs added to every run.
struct EqualityCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> options;
};

class CachesAndThreads : public ::testing::TestWithParam<EqualityCase> {};

} // namespace

// Trains six times per case and compares each cascade.xml with the first one, byte for byte.
TEST_P(CachesAndThreads, GiveTheSameCascadeBytes)
{
    const EqualityCase c = GetParam();
    TempFolder folder;
    synth::SynthOptions synthOptions;
    synthOptions.seed = 5;
    synthOptions.positives = 30;
    synthOptions.negatives = 6;
    synthOptions.positiveSize = cv::Size(96, 72);
    synthOptions.negativeSize = cv::Size(160, 120);
    synthOptions.minObjectWidth = 18;
    synthOptions.maxObjectWidth = 36;
    const TrainingSet set = makeTrainingSet(folder.path(), synthOptions, 16, 16, 2, 0.1);
    std::string first;
    int run = 0;
    // Runs 1 and 4 threads against caps of 0, 1 and 1024 MiB, with the value cap and the index cap
    // set alike.
    for (const char* threads : {"1", "4"})
        for (const char* cap : {"0", "1", "1024"}) {
            auto options = c.options;
            options.insert(options.end(), {{"-w", "16"}, {"-h", "16"}, {"-numPos", "60"}, {"-numNeg", "80"},
                                           {"-numStages", "2"}, {"-precalcValBufSize", cap},
                                           {"-precalcIdxBufSize", cap}, {"-numThreads", threads}});
            // Each run gets its own data folder, so no run can pick up another's files.
            const std::string data = folder.file("data" + std::to_string(run++));
            const RunOutput output = runQuellar(quellarArguments(data, set.vecPath, set.synth.negativeListPath, options));
            // If training fails, the last output line is printed as the reason.
            ASSERT_EQ(output.exitCode, 0) << output.lines.back();
            // Only the 1 MiB Haar runs must report partial coverage. LBP keeps no orders, so its
            // order count could never be partial.
            if (std::string(cap) == "1" && std::string(c.name) != "Lbp") {
                // 1 MiB covers only part of the table: the rest is computed on demand.
                const std::regex coverage(R"(Stage 1 took .* Cache: values for (\d+) of (\d+) features, orders for (\d+) of (\d+))");
                std::smatch m;
                bool partial = false;
                // partial reflects the last line matching the "Stage 1 took" report. Both the
                // values and the orders must be strictly between none and all features.
                for (const std::string& line : output.lines)
                    if (std::regex_match(line, m, coverage))
                        partial = std::stoul(m[1]) > 0 && std::stoul(m[1]) < std::stoul(m[2]) && std::stoul(m[3]) > 0 &&
                                  std::stoul(m[3]) < std::stoul(m[4]);
                EXPECT_TRUE(partial);
            }
            const std::string cascade = readTextFile(data + "/cascade.xml");
            // The first run's bytes become the reference that the other five runs must equal.
            if (first.empty())
                first = cascade;
            else
                EXPECT_EQ(cascade, first) << "threads " << threads << ", caps " << cap;
        }
}

// Three cases: Haar BASIC with stumps, Haar ALL with depth-2 trees, and LBP. Each one's name
// becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Table, CachesAndThreads,
                         ::testing::Values(EqualityCase{"HaarBasic", {{"-featureType", "HAAR"}, {"-mode", "BASIC"}}},
                                           EqualityCase{"HaarAllDepth2", {{"-featureType", "HAAR"}, {"-mode", "ALL"}, {"-maxDepth", "2"}}},
                                           EqualityCase{"Lbp", {{"-featureType", "LBP"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

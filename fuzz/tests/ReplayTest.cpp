// Every harness on its seeds and on every input that ever crashed it (fuzz/regressions/<name>/,
// and the large ones made anew), so that a mended crash that comes back fails the normal
// build's tests.
#include "fuzz/FuzzTargets.h"

#include "formats/cascade/CascadeXmlReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

class Replay : public ::testing::TestWithParam<fuzz::Target> {};

void feed(const fuzz::Target& target, const std::string& input)
{
    EXPECT_EQ(target.entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), 0);
}

TEST_P(Replay, SeedsAndEveryEarlierCrashRunCleanly)
{
    const fuzz::Target& target = GetParam();
    const std::vector<std::string> seeds = target.seeds();
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds)
        feed(target, seed);
    // Cut seeds too: every reader meets files that end early.
    for (const std::string& seed : seeds)
        for (std::size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 40)
            feed(target, seed.substr(0, cut));

    if (target.largeInputs != nullptr)
        for (const std::string& input : target.largeInputs())
            feed(target, input);

    const std::filesystem::path regressions =
        std::filesystem::path(VORANDEL_SOURCE_DIR) / "fuzz" / "regressions" / target.name;
    if (!std::filesystem::is_directory(regressions))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(regressions)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        feed(target, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
}

// The fuzzer reads no more of an input than the input limit: a seed cut short would be
// another file than the one meant.
TEST_P(Replay, EverySeedFitsTheHarnessWhole)
{
    for (const std::string& seed : GetParam().seeds())
        EXPECT_LE(seed.size(), fuzz::kInputBytes);
}

INSTANTIATE_TEST_SUITE_P(Harnesses, Replay, ::testing::ValuesIn(fuzz::targets()),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) { return std::string(info.param.name); });

} // namespace

// Every size limit of the cascade reader is passed by a file the replay reads whole, and each
// is refused for its own limit.
TEST(CascadeLargeInputs, EveryLimitIsPassedAndRefused)
{
    for (const fuzz::Target& target : fuzz::targets()) {
        if (std::strncmp(target.name, "cascade_", 8) != 0)
            continue;
        SCOPED_TRACE(target.name);
        ASSERT_NE(target.largeInputs, nullptr);
        std::set<std::string> refusals;
        for (const std::string& input : target.largeInputs()) {
            cascade::CascadeModel model;
            std::string error;
            EXPECT_FALSE(cascade::readCascadeText(input, model, error));
            refusals.insert(error);
        }
        for (const char* refusal : {"The file nests elements more than 64 levels deep.",
                                    "The cascade has more than 1000 stages.",
                                    "A stage has more than 5000 weak classifiers.",
                                    "The cascade has more than 20000 weak classifiers.",
                                    "The cascade has more than 50000 features.",
                                    "Stage 0, tree 0 has more than 1024 nodes.",
                                    "The cascade has more than 50000 nodes.",
                                    "The file holds more than 2000000 elements and values."})
            EXPECT_EQ(refusals.count(refusal), 1u) << refusal;
    }
}

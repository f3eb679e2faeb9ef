// Every harness on its seeds and on every input that ever crashed it (fuzz/regressions/<name>/,
// and the large ones made anew), so that a mended crash that comes back fails the normal
// build's tests.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

INSTANTIATE_TEST_SUITE_P(Harnesses, Replay, ::testing::ValuesIn(fuzz::targets()),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) { return std::string(info.param.name); });

} // namespace

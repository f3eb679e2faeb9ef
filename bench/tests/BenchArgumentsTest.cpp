// The benchmarks' shared reading of their command line: help, refusals, values and defaults,
// the usage text, Google Benchmark's list request and the work folder.
#include "bench/BenchArguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using bench::Argument;
using bench::Arguments;
using Outcome = bench::Arguments::Outcome;

namespace {

// Two optional text arguments, each with a default described in words.
const bench::Usage kFolderAndCase{"cascade_load",
                                  "Times loads.",
                                  {Argument::text("folder", "where the files go", "a fresh temporary folder"),
                                   Argument::text("case", "only these cases", "every case")}};
// Number arguments carry a default, a minimum and a maximum, which appear in the usage text and in
// refusals.
const bench::Usage kNumbers{"vestrel_bench",
                            "Times packing.",
                            {Argument::number("images", "rows", 8000, 1, 10000000),
                             Argument::number("per-image", "samples per row", 3, 1, 4)}};
const bench::Usage kNothing{"bench_analyzer_fps", "Times frames.", {}};
// The trailing true marks a benchmark that also takes Google Benchmark's options; the usage text
// says so in its first line and its last.
const bench::Usage kGoogle{"renumber_copy", "Times copies.", {}, true};

// values is checked for Run outcomes and error for Refused ones; for the other outcomes both are
// expected to be empty.
struct ParseCase {
    const char* name;
    const bench::Usage* usage;
    std::vector<std::string> tokens;
    Outcome outcome;
    std::vector<std::string> values; // Run
    std::string error;               // Refused: the whole line
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

} // namespace

// Besides the outcome and the values, every refusal must fit on one line.
TEST_P(Parse, OutcomeValuesAndTheOneLineRefusal)
{
    const ParseCase& c = GetParam();
    const Arguments parsed = bench::parseArguments(*c.usage, c.tokens);
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.values, c.values);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

// The last lambda names each instance after its name field, so these names must be unique and
// valid as test names. An empty token stays an empty value, and help wins wherever it appears.
INSTANTIATE_TEST_SUITE_P(
    Table, Parse,
    ::testing::Values(
        ParseCase{"NothingGiven", &kFolderAndCase, {}, Outcome::Run, {}, ""},
        ParseCase{"FolderOnly", &kFolderAndCase, {"/tmp/w"}, Outcome::Run, {"/tmp/w"}, ""},
        ParseCase{"FolderAndCase", &kFolderAndCase, {"", "largest"}, Outcome::Run, {"", "largest"}, ""},
        ParseCase{"Help", &kFolderAndCase, {"--help"}, Outcome::Help, {}, ""},
        ParseCase{"ShortHelp", &kFolderAndCase, {"-h"}, Outcome::Help, {}, ""},
        ParseCase{"SingleDashHelp", &kNumbers, {"-help"}, Outcome::Help, {}, ""},
        ParseCase{"HelpAfterAValue", &kNumbers, {"2000", "--help"}, Outcome::Help, {}, ""},
        // Help wins over whatever else is wrong: it is what was asked for.
        ParseCase{"HelpBesideAnUnknownOption", &kNothing, {"--bogus", "--help"}, Outcome::Help, {}, ""},
        ParseCase{"ListTestsIsNoFolder", &kFolderAndCase, {"--benchmark_list_tests"}, Outcome::Refused, {},
                  "cascade_load: unknown option '--benchmark_list_tests' (--help lists the arguments)"},
        ParseCase{"UnknownOptionAfterAFolder", &kFolderAndCase, {"/tmp/w", "-x"}, Outcome::Refused, {},
                  "cascade_load: unknown option '-x' (--help lists the arguments)"},
        ParseCase{"LoneDash", &kFolderAndCase, {"-"}, Outcome::Refused, {},
                  "cascade_load: unknown option '-' (--help lists the arguments)"},
        ParseCase{"OneTooMany", &kFolderAndCase, {"a", "b", "c"}, Outcome::Refused, {},
                  "cascade_load: one argument too many: 'c' (--help lists the arguments)"},
        ParseCase{"NoArgumentTaken", &kNothing, {"faces.avi"}, Outcome::Refused, {},
                  "bench_analyzer_fps: takes no argument, not 'faces.avi' (--help lists the arguments)"},
        ParseCase{"ImagesAndSamples", &kNumbers, {"2000", "3"}, Outcome::Run, {"2000", "3"}, ""},
        ParseCase{"ImagesOnly", &kNumbers, {"2000"}, Outcome::Run, {"2000"}, ""},
        ParseCase{"NotANumber", &kNumbers, {"many"}, Outcome::Refused, {},
                  "vestrel_bench: images is a whole number from 1 to 10000000, not 'many' (--help lists the "
                  "arguments)"},
        ParseCase{"NumberWithATail", &kNumbers, {"20x"}, Outcome::Refused, {},
                  "vestrel_bench: images is a whole number from 1 to 10000000, not '20x' (--help lists the "
                  "arguments)"},
        ParseCase{"BelowTheRange", &kNumbers, {"0"}, Outcome::Refused, {},
                  "vestrel_bench: images is a whole number from 1 to 10000000, not '0' (--help lists the "
                  "arguments)"},
        ParseCase{"AboveTheRange", &kNumbers, {"10", "5"}, Outcome::Refused, {},
                  "vestrel_bench: per-image is a whole number from 1 to 4, not '5' (--help lists the arguments)"},
        // A negative number is a value out of range, not an option.
        ParseCase{"NegativeNumber", &kNumbers, {"-5"}, Outcome::Refused, {},
                  "vestrel_bench: images is a whole number from 1 to 10000000, not '-5' (--help lists the "
                  "arguments)"},
        ParseCase{"TooLargeForAnyNumber", &kNumbers, {"99999999999999999999"}, Outcome::Refused, {},
                  "vestrel_bench: images is a whole number from 1 to 10000000, not '99999999999999999999' "
                  "(--help lists the arguments)"},
        // What Google Benchmark did not take is the benchmark's to refuse.
        ParseCase{"GoogleLeftover", &kGoogle, {"--benchmark_bogus"}, Outcome::Refused, {},
                  "renumber_copy: unknown option '--benchmark_bogus' (--help lists the arguments)"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// A number left out reads as its default, while text on the same index reads as empty and given
// reports false.
TEST(BenchArguments, NumbersLeftOutTakeTheirDefaults)
{
    const Arguments none = bench::parseArguments(kNumbers, {});
    EXPECT_EQ(none.number(kNumbers, 0), 8000);
    EXPECT_EQ(none.number(kNumbers, 1), 3);
    const Arguments one = bench::parseArguments(kNumbers, {"2000"});
    EXPECT_EQ(one.number(kNumbers, 0), 2000);
    EXPECT_EQ(one.number(kNumbers, 1), 3);
    const Arguments both = bench::parseArguments(kNumbers, {"2000", "4"});
    EXPECT_EQ(both.number(kNumbers, 1), 4);
    EXPECT_EQ(both.text(0), "2000");
    EXPECT_TRUE(both.given(1));
    EXPECT_FALSE(one.given(1));
    EXPECT_EQ(one.text(1), "");
}

// Each argument line pads two spaces plus the name to 14 columns, as in "  folder      ", so the
// meanings share one column. The Google suffix checked at the end is exactly 28 characters.
TEST(BenchArguments, UsageNamesEveryArgumentWithItsMeaningAndDefault)
{
    const std::string folders = bench::usageText(kFolderAndCase);
    EXPECT_EQ(folders.rfind("usage: cascade_load [folder [case]]\nTimes loads.\n", 0), 0u) << folders;
    EXPECT_NE(folders.find("  folder      where the files go (default: a fresh temporary folder)\n"), std::string::npos)
        << folders;
    EXPECT_NE(folders.find("  case        only these cases (default: every case)\n"), std::string::npos) << folders;
    EXPECT_NE(folders.find("  -h, --help  "), std::string::npos) << folders;

    const std::string numbers = bench::usageText(kNumbers);
    EXPECT_EQ(numbers.rfind("usage: vestrel_bench [images [per-image]]\n", 0), 0u) << numbers;
    EXPECT_NE(numbers.find("  images      rows (default: 8000; 1 to 10000000)\n"), std::string::npos) << numbers;
    EXPECT_NE(numbers.find("  per-image   samples per row (default: 3; 1 to 4)\n"), std::string::npos) << numbers;

    EXPECT_EQ(bench::usageText(kNothing).rfind("usage: bench_analyzer_fps\nTimes frames.\n", 0), 0u);
    const std::string google = bench::usageText(kGoogle);
    EXPECT_EQ(google.rfind("usage: renumber_copy [Google Benchmark's options]\n", 0), 0u) << google;
    EXPECT_EQ(google.substr(google.size() - 28), "Google Benchmark's options:\n") << google;
}

// Indent 14 plus two 30-character words and a space is 75 columns; a third word would reach 106,
// over the 100 limit. So the 8 words need at least four lines, each continuation starting at
// column 14. The first three lines are left unchecked.
TEST(BenchArguments, LongMeaningsWrapUnderTheirColumn)
{
    const std::string longMeaning(30, 'x');
    std::string meaning;
    for (int i = 0; i < 8; ++i)
        meaning += (i ? " " : "") + longMeaning;
    const bench::Usage usage{"b", "s", {Argument::text("folder", meaning, "none")}};
    const std::string text = bench::usageText(usage);
    std::size_t start = 0, lines = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 100u) << line;
        if (lines > 2 && line.find('x') != std::string::npos) { // a continued meaning stays in its column
            EXPECT_EQ(line.rfind(std::string(14, ' ') + "x", 0), 0u) << line;
        }
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, 4u) << text;
}

namespace {

// listOnly is what Google Benchmark is expected to decide for that command line.
struct ListCase {
    const char* name;
    std::vector<std::string> tokens;
    bool listOnly;
};

class ListRequest : public ::testing::TestWithParam<ListCase> {};

} // namespace

// The table shows that the bare flag, an empty value, true, 1 and yes ask for the list, while
// false, NO, off, 0 and - do not. The last occurrence of the flag decides, and neither a longer
// name nor another flag counts.
TEST_P(ListRequest, ReadAsGoogleBenchmarkReadsIt)
{
    EXPECT_EQ(bench::listsGoogleBenchmarkCases(GetParam().tokens), GetParam().listOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListRequest,
    ::testing::Values(ListCase{"None", {}, false}, ListCase{"Bare", {"--benchmark_list_tests"}, true},
                      ListCase{"True", {"--benchmark_list_tests=true"}, true},
                      ListCase{"One", {"--benchmark_list_tests=1"}, true},
                      ListCase{"False", {"--benchmark_list_tests=false"}, false},
                      ListCase{"UpperCaseNo", {"--benchmark_list_tests=NO"}, false},
                      ListCase{"Off", {"--benchmark_list_tests=off"}, false},
                      ListCase{"Zero", {"--benchmark_list_tests=0"}, false},
                      ListCase{"Empty", {"--benchmark_list_tests="}, true},
                      ListCase{"OneSign", {"--benchmark_list_tests=-"}, false},
                      ListCase{"Yes", {"--benchmark_list_tests=yes"}, true},
                      ListCase{"LastCounts", {"--benchmark_list_tests", "--benchmark_list_tests=f"}, false},
                      ListCase{"OtherFlag", {"--benchmark_filter=list"}, false},
                      ListCase{"LongerName", {"--benchmark_list_tests_x"}, false}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// An empty path asks for a fresh temporary folder. Two such folders differ and start empty, and
// the folder is removed recursively when its WorkFolder is destroyed.
TEST(WorkFolder, AFreshTemporaryFolderIsRemovedWithItsFiles)
{
    std::string path;
    {
        const bench::WorkFolder first("bench_tests", "");
        const bench::WorkFolder second("bench_tests", "");
        ASSERT_TRUE(first.ok()) << first.error();
        ASSERT_TRUE(second.ok()) << second.error();
        EXPECT_TRUE(first.temporary());
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(fs::path(first.path()).parent_path(), fs::temp_directory_path());
        EXPECT_EQ(fs::path(first.path()).filename().string().rfind("vorandel-bench_tests-", 0), 0u);
        EXPECT_TRUE(fs::is_empty(first.path()));
        path = first.path();
        // A nested file shows that the removal also takes folders with contents.
        fs::create_directories(path + "/data");
        std::ofstream(path + "/data/cascade.xml") << "<x/>";
    }
    EXPECT_FALSE(fs::exists(path));
}

// A named folder is created with any missing parents, is not temporary and survives the
// WorkFolder; only scratch, being temporary, is removed at the end of the test.
TEST(WorkFolder, ANamedFolderIsMadeAndKept)
{
    const bench::WorkFolder scratch("bench_tests", "");
    ASSERT_TRUE(scratch.ok());
    const std::string named = scratch.path() + "/mine/deeper";
    {
        const bench::WorkFolder work("bench_tests", named);
        ASSERT_TRUE(work.ok()) << work.error();
        EXPECT_FALSE(work.temporary());
        EXPECT_EQ(work.path(), named);
        std::ofstream(named + "/kept.txt") << "kept";
    }
    EXPECT_TRUE(fs::exists(named + "/kept.txt"));
}

// A regular file in the way makes creating the folder fail, and the error names the program and
// the path.
TEST(WorkFolder, AFolderThatCannotBeMadeSaysWhy)
{
    const bench::WorkFolder scratch("bench_tests", "");
    ASSERT_TRUE(scratch.ok());
    const std::string file = scratch.path() + "/file";
    std::ofstream(file) << "not a folder";
    const bench::WorkFolder work("bench_tests", file + "/inside");
    EXPECT_FALSE(work.ok());
    EXPECT_EQ(work.error().rfind("bench_tests: cannot make the work folder " + file + "/inside", 0), 0u)
        << work.error();
    EXPECT_TRUE(fs::is_regular_file(file)); // left as it was
}

namespace {

// startInFolder on a command line: the program's name, then `tokens`.
bench::FolderStart startWith(std::vector<std::string> tokens)
{
    // argv points into tokens, so tokens must outlive the startInFolder call; argc counts the
    // program name but not the trailing null.
    tokens.insert(tokens.begin(), "cascade_load");
    std::vector<char*> argv;
    for (std::string& token : tokens)
        argv.push_back(token.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(tokens.size());
    return bench::startInFolder(kFolderAndCase, argc, argv.data());
}

} // namespace

// Neither help (exit 0) nor a refusal (exit 2) creates the folder named by the first token.
TEST(FolderStart, HelpAndRefusalsEndBeforeAnyFolderIsMade)
{
    const bench::WorkFolder scratch("bench_tests", "");
    ASSERT_TRUE(scratch.ok());
    const std::string named = scratch.path() + "/never";
    const bench::FolderStart help = startWith({named, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.work, nullptr);
    const bench::FolderStart refused = startWith({named, "-x"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.work, nullptr);
    EXPECT_FALSE(fs::exists(named));
}

// The first token is the work folder and the second stays readable as text(1). With no tokens, a
// temporary folder lives as long as its FolderStart. A path under a regular file ends with exit
// code 1 and no work folder.
TEST(FolderStart, TheFirstArgumentIsTheWorkFolderAndOneThatCannotBeMadeEndsWithOne)
{
    const bench::WorkFolder scratch("bench_tests", "");
    ASSERT_TRUE(scratch.ok());
    const bench::FolderStart named = startWith({scratch.path() + "/work", "largest"});
    EXPECT_FALSE(named.exitCode.has_value());
    ASSERT_NE(named.work, nullptr);
    EXPECT_EQ(named.folder(), scratch.path() + "/work");
    EXPECT_TRUE(fs::is_directory(named.folder()));
    EXPECT_EQ(named.arguments.text(1), "largest");

    std::string temporary;
    {
        const bench::FolderStart fresh = startWith({});
        ASSERT_FALSE(fresh.exitCode.has_value());
        temporary = fresh.folder();
        EXPECT_TRUE(fresh.work->temporary());
        EXPECT_TRUE(fs::is_directory(temporary));
    }
    EXPECT_FALSE(fs::exists(temporary));

    const std::string file = scratch.path() + "/file";
    std::ofstream(file) << "not a folder";
    const bench::FolderStart blocked = startWith({file + "/inside"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_EQ(blocked.work, nullptr);
}

// Every benchmark of build/bench, run as a user would from a folder of theirs: --help prints its
// usage and ends with 0 having done nothing, an unknown option or a value that does not suit is
// refused on one line with 2, and Google Benchmark's list of cases still comes. None of these
// leaves a file in the current folder or in the temporary folder.
#include "platform/testing/Wait.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// One row per benchmark binary. `googleBenchmark` chooses which checks apply to it, and `aCase` is
// read only when that flag is true, so the other rows leave it nullptr.
struct Bench {
    const char* name;
    const char* usageLine; // the first line of its --help
    bool googleBenchmark;
    const char* aCase;     // Google Benchmark's: a name its list of cases holds
};

// The BenchList test requires these names to match the built set exactly, so a benchmark added to
// the build needs a row here. Each `usageLine` must be the whole first line of that binary's
// --help, because the test checks it followed by a newline.
const Bench kBenches[] = {
    {"cascade_load", "usage: cascade_load [folder [case]]", false, nullptr},
    {"quellar_bench", "usage: quellar_bench [folder]", false, nullptr},
    {"quellar_full", "usage: quellar_full [folder]", false, nullptr},
    {"vec_merge", "usage: vec_merge [MB]", false, nullptr},
    {"vestrel_bench", "usage: vestrel_bench [images [per-image]]", false, nullptr},
    {"bench_analyzer_fps", "usage: bench_analyzer_fps", false, nullptr},
    {"bench_compare_fps", "usage: bench_compare_fps", false, nullptr},
    {"bench_monitor_frame", "usage: bench_monitor_frame", false, nullptr},
    {"bench_nimbrel_fps", "usage: bench_nimbrel_fps", false, nullptr},
    {"positive_check_bench", "usage: positive_check_bench [Google Benchmark's options]", true, "BM_TrainerCheck"},
    {"renumber_copy", "usage: renumber_copy [Google Benchmark's options]", true, "Tallybrook"},
    {"selector_spin", "usage: selector_spin [Google Benchmark's options]", true, "BM_Spin/png"},
    {"bench_stills_extract", "usage: bench_stills_extract [Google Benchmark's options]", true,
     "stills_extract/jpg/N=10"},
};

// `exitCode` stays -1 unless the process ended normally, so a crash never passes for 0 or 2.
struct Ran {
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

// A benchmark run in an empty folder of its own, with a temporary folder of its own.
class BenchRun : public ::testing::Test {
protected:
    // Each test gets a fresh temporary root with empty `cwd` and `tmp` folders. An ASSERT failing
    // here stops the test before any benchmark runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath("cwd"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("tmp"));
    }
    // Starts the binary from the build's bench folder, waits a bounded time and collects its exit
    // code and both output streams once it has ended.
    Ran run(const char* bench, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(m_root.filePath("cwd"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Temporary files made through TMPDIR land in this test's own `tmp` folder, where
        // `leftBehind` looks for them.
        environment.insert("TMPDIR", m_root.filePath("tmp"));
        process.setProcessEnvironment(environment);
        // `VORANDEL_BENCH_DIR` is a string literal joined with "/" at compile time, and the
        // benchmark's name is appended to it.
        process.start(QStringLiteral(VORANDEL_BENCH_DIR "/") + bench, arguments);
        Ran ran;
        ran.finished = process.waitForFinished(platform::testing::scaledMs(platform::testing::kDefaultWait));
        // A run that outlives the wait is killed so it does not outlive the test.
        // `ASSERT_TRUE(ran.finished)` in each test then fails first.
        if (!ran.finished)
            process.kill();
        // Only a normal exit's code is kept; any other end of the process leaves -1.
        ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ran.out = QString::fromUtf8(process.readAllStandardOutput());
        ran.err = QString::fromUtf8(process.readAllStandardError());
        return ran;
    }
    // What the run left in its current folder and its temporary folder.
    QStringList leftBehind() const
    {
        QStringList left;
        // Hidden entries count too, and "." and ".." do not. Each name is prefixed with its
        // folder, for example "tmp/x.log", so a failure shows where the file was left.
        for (const char* folder : {"cwd", "tmp"})
            for (const QString& name :
                 QDir(m_root.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                left << QString::fromLatin1(folder) + '/' + name;
        return left;
    }

private:
    QTemporaryDir m_root;
};

// Every TEST_P below runs once per row of `kBenches`.
class EveryBench : public BenchRun, public ::testing::WithParamInterface<Bench> {};

// The test name ends in the benchmark's name, so every row's name must be usable in a gtest test
// name.
std::string benchName(const ::testing::TestParamInfo<Bench>& info) { return info.param.name; }

} // namespace

TEST_P(EveryBench, HelpPrintsTheUsageAndDoesNothingElse)
{
    // Both spellings must behave the same. SCOPED_TRACE reports which one failed.
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const Ran ran = run(GetParam().name, {help});
        ASSERT_TRUE(ran.finished);
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        // Requiring the newline makes the usage text the entire first line, not just a prefix of
        // it.
        EXPECT_TRUE(ran.out.startsWith(QString::fromLatin1(GetParam().usageLine) + '\n')) << ran.out.toStdString();
        EXPECT_TRUE(ran.out.contains("  -h, --help  print this and end")) << ran.out.toStdString();
        if (GetParam().googleBenchmark) { // and the library's own options after the benchmark's
            EXPECT_TRUE(ran.out.contains("Google Benchmark's options:\n")) << ran.out.toStdString();
            EXPECT_TRUE(ran.out.contains("--benchmark_list_tests")) << ran.out.toStdString();
        }
        // Standard error must be completely empty, with not even a warning.
        EXPECT_EQ(ran.err, QString());
        EXPECT_EQ(leftBehind(), QStringList());
    }
}

TEST_P(EveryBench, AnUnknownOptionIsRefusedOnOneLine)
{
    // "--benchmark_list_test" lacks the final "s" of the library's real option. Google Benchmark
    // binaries must therefore refuse a near-miss rather than hand it to the library.
    for (const char* option : {"--bogus", "-x", "--benchmark_list_test"}) {
        SCOPED_TRACE(option);
        const Ran ran = run(GetParam().name, {option});
        ASSERT_TRUE(ran.finished);
        EXPECT_EQ(ran.exitCode, 2);
        // The exact line, for example "vec_merge: unknown option '-x' (--help lists the
        // arguments)\n".
        EXPECT_EQ(ran.err, QStringLiteral("%1: unknown option '%2' (--help lists the arguments)\n")
                               .arg(QString::fromLatin1(GetParam().name), QString::fromLatin1(option)));
        EXPECT_EQ(ran.out, QString());
        EXPECT_EQ(leftBehind(), QStringList());
    }
}

TEST_P(EveryBench, GoogleBenchmarksListTheirCasesAndPrepareNothing)
{
    const Ran ran = run(GetParam().name, {"--benchmark_list_tests"});
    ASSERT_TRUE(ran.finished);
    // Binaries without the library have no such option. They must refuse it with 2 rather than
    // read it as a folder or a number.
    if (!GetParam().googleBenchmark) {
        EXPECT_EQ(ran.exitCode, 2) << "taken for a work folder or a number";
        EXPECT_TRUE(ran.err.contains("unknown option '--benchmark_list_tests'")) << ran.err.toStdString();
    } else {
        EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        // The listing only has to contain the row's case name somewhere.
        EXPECT_TRUE(ran.out.contains(QString::fromLatin1(GetParam().aCase))) << ran.out.toStdString();
        EXPECT_EQ(ran.err, QString());
    }
    // Listing must not create anything either, so cases may prepare their inputs only when they
    // actually run.
    EXPECT_EQ(leftBehind(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Benches, EveryBench, ::testing::ValuesIn(kBenches), benchName);

TEST(BenchList, EveryBuiltBenchmarkIsInTheTable)
{
    std::set<std::string> built, listed;
    // `VORANDEL_BENCHMARKS` is a comma-separated string literal. SkipEmptyParts drops empty
    // pieces, such as one left by a trailing comma.
    for (const QString& name : QStringLiteral(VORANDEL_BENCHMARKS).split(',', Qt::SkipEmptyParts))
        built.insert(name.toStdString());
    for (const Bench& bench : kBenches)
        listed.insert(bench.name);
    // Set equality fails in both directions: a built benchmark missing from the table, or a row
    // that is not built. Order and duplicates do not matter.
    EXPECT_EQ(built, listed);
}

namespace {

// `name` is the test-name suffix, and `line` is the expected error line without the common "
// (--help lists the arguments)" ending.
struct Refusal {
    const char* name;
    const char* bench;
    QStringList arguments;
    const char* line;
};

class Refusals : public BenchRun, public ::testing::WithParamInterface<Refusal> {};

} // namespace

TEST_P(Refusals, ValuesThatDoNotSuitEndWithTwo)
{
    const Ran ran = run(GetParam().bench, GetParam().arguments);
    ASSERT_TRUE(ran.finished);
    EXPECT_EQ(ran.exitCode, 2);
    // Every refusal is the row's line plus the shared hint, on a single line of standard error.
    EXPECT_EQ(ran.err, QString::fromLatin1(GetParam().line) + " (--help lists the arguments)\n");
    EXPECT_EQ(leftBehind(), QStringList());
}

// For example, VestrelFiveSamples passes 5 where per-image allows 1 to 4. GoogleLeftover shows
// that a library option is accepted but a leftover word after it is still refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        Refusal{"VestrelNoImages", "vestrel_bench", {"0"},
                "vestrel_bench: images is a whole number from 1 to 10000000, not '0'"},
        Refusal{"VestrelFiveSamples", "vestrel_bench", {"2000", "5"},
                "vestrel_bench: per-image is a whole number from 1 to 4, not '5'"},
        Refusal{"VestrelThird", "vestrel_bench", {"2000", "3", "1"},
                "vestrel_bench: one argument too many: '1'"},
        Refusal{"VecMergeWord", "vec_merge", {"big"}, "vec_merge: MB is a whole number from 1 to 4096, not 'big'"},
        Refusal{"CascadeLoadThird", "cascade_load", {"w", "largest", "x"},
                "cascade_load: one argument too many: 'x'"},
        Refusal{"QuellarSecond", "quellar_bench", {"w", "x"}, "quellar_bench: one argument too many: 'x'"},
        Refusal{"FpsAnyArgument", "bench_nimbrel_fps", {"faces.avi"},
                "bench_nimbrel_fps: takes no argument, not 'faces.avi'"},
        Refusal{"GoogleLeftover", "selector_spin", {"--benchmark_filter=Spin", "png"},
                "selector_spin: takes no argument, not 'png'"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

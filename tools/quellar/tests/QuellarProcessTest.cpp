// Brix Quellar as the trainer runs it: the transcript read through a pipe, the files it leaves
// in the data folder, its errors, an interrupted run, and the cascades it trains.
#include "TrainingFixture.h"

#include "tools/quellar/CascadeTraining.h"
#include "formats/VecFile.h"
#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/testing/CascadeTestFiles.h"
#include "platform/testing/Wait.h"
#include "tools/common/ToolProtocol.h"
#include "tools/common/testing/ChildProcess.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/stat.h>

using namespace cascade;
using namespace quellar;
using namespace quellar::testing;
using namespace toolcommon::testing;
using cascade::testfiles::analyzerParameters;
namespace fs = std::filesystem;

namespace {

// A few dozen 12x12 samples and a few small negative images: trains in well under a second.
TrainingSet tinySet(const TempFolder& folder, int copies = 1, double jitter = 0.04)
{
    // Fixed seed 3, with 30 positive images of 96 x 72 and 8 negative images of 160 x 120; the
    // samples are 12 x 12, matching the -w and -h that tinyArguments passes.
    synth::SynthOptions options;
    options.seed = 3;
    options.positives = 30;
    options.negatives = 8;
    options.positiveSize = cv::Size(96, 72);
    options.negativeSize = cv::Size(160, 120);
    options.minObjectWidth = 16;
    options.maxObjectWidth = 32;
    return makeTrainingSet(folder.path(), options, 12, 12, copies, jitter);
}

std::vector<std::string> tinyArguments(const TempFolder& folder, const TrainingSet& set,
                                       std::vector<std::pair<std::string, std::string>> overrides = {})
{
    // The defaults go in front, so a caller's pair such as -numNeg or -bg comes after the default
    // of the same name in the argument list.
    overrides.insert(overrides.begin(), {{"-w", "12"}, {"-h", "12"}, {"-numPos", "36"}, {"-numNeg", "60"},
                                         {"-numStages", "3"}, {"-minHitRate", ".995"}});
    // The data folder is the folder's data entry, which the tool makes itself; tests create it
    // first only when they need an earlier file in it.
    return quellarArguments(folder.file("data"), set.vecPath, set.synth.negativeListPath, overrides);
}

std::vector<std::string> folderEntries(const std::string& path)
{
    // Sorted, so a listing compares equal to an expected list whatever order the directory gives;
    // tests use it to show that nothing but cascade.xml is left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(QuellarProcess, TranscriptOfATinyRun)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    // Empty values, as the trainer passes them before the settings are filled in.
    auto arguments = tinyArguments(folder, set,
                                   {{"-maxWeakCount", ""}, {"-weightTrimRate", ""}, {"-maxDepth", ""}, {"-bt", ""},
                                    {"-featureType", ""}, {"-maxFalseAlarmRate", ""}, {"-mode", ""},
                                    {"-precalcValBufSize", ""}, {"-precalcIdxBufSize", ""}});
    // The empty values make the tool announce and use its defaults; the announcement lines and the
    // file's tags checked below depend on that.
    const ChildRun run = runChild(quellarProgram(), arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Every line ends CR LF: no other CR or LF anywhere.
    ASSERT_GE(run.output.size(), 2u);
    // The transcript must close with CR LF, so its last line is complete rather than cut off when
    // the tool ended.
    EXPECT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
    // Each LF must follow a CR and each CR must precede an LF, so a bare LF or CR anywhere fails
    // here.
    for (std::size_t i = 0; i < run.output.size(); ++i) {
        if (run.output[i] == '\n') {
            ASSERT_TRUE(i > 0 && run.output[i - 1] == '\r') << i;
        }
        if (run.output[i] == '\r') {
            ASSERT_TRUE(i + 1 < run.output.size() && run.output[i + 1] == '\n') << i;
        }
    }
    for (const char* line : {"-maxWeakCount is empty; using the default 100.", "-mode is empty; using the default ALL.",
                             "-bt is empty; using the default GAB.", "-maxDepth is empty; using the default 1."})
        EXPECT_TRUE(std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end()) << line;

    // Per stage: <STAGE>k, <BEGIN>, positives, negatives, ratio, header, rows, count,
    // (from stage 2) the cascade written, <END>.
    const std::regex row(R"(^(\d\.\d{6}) {7}(\d\.\d{6}) +(\d+) +(\d+) +(\d+) +(-?\d+\.\d{6})$)");
    // If <STAGE>1 is missing, i is the line count, the loop does not run and the stage count check
    // fails.
    std::size_t i = std::find(run.lines.begin(), run.lines.end(), "<STAGE>1") - run.lines.begin();
    int stages = 0;
    while (i < run.lines.size() && run.lines[i].rfind("<STAGE>", 0) == 0) {
        // k counts the stages seen; each <STAGE> line must carry the next number: 1, 2, 3.
        const int k = ++stages;
        ASSERT_EQ(run.lines[i], "<STAGE>" + std::to_string(k));
        ASSERT_EQ(run.lines[++i], "<BEGIN>");
        // The counts 36 and 60 here and below are the -numPos and -numNeg that tinyArguments
        // passes.
        EXPECT_TRUE(std::regex_match(run.lines[++i], std::regex(R"(Positives: 36 taken, \d+ read)"))) << run.lines[i];
        EXPECT_TRUE(std::regex_match(run.lines[++i], std::regex(R"(Negatives: 60 kept of \d+ found in \d+ windows tried)"))) << run.lines[i];
        const std::string& ratioLine = run.lines[++i];
        ASSERT_EQ(ratioLine.rfind("<ACCEPTANCERATIO>", 0), 0u);
        double ratio = -1;
        // The value starts after the 17 characters of <ACCEPTANCERATIO>; end must reach the line's
        // end, so trailing text fails the check.
        const auto [end, ec] = std::from_chars(ratioLine.data() + 17, ratioLine.data() + ratioLine.size(), ratio);
        EXPECT_EQ(ec, std::errc());
        EXPECT_EQ(end, ratioLine.data() + ratioLine.size());
        // An acceptance ratio is a share of the windows tried, so it lies above 0 and at most 1.
        EXPECT_GT(ratio, 0.);
        EXPECT_LE(ratio, 1.);
        const std::string& header = run.lines[++i];
        // The header is compared whole, spacing included, and its length of 106 characters shows
        // that no padding was added or lost.
        EXPECT_EQ(header, "Hit Rate       False Alarm        Positive True             Negative           Num False         Threshold");
        EXPECT_EQ(header.size(), 106u);
        int rows = 0;
        double hitRate = 0, falseAlarm = 1;
        std::smatch m;
        // Rows are read until a line does not match the row pattern; that line must be the stage's
        // summary. The fourth and fifth numbers of every row add up to the 60 negatives.
        while (std::regex_match(run.lines[++i], m, row)) {
            ++rows;
            hitRate = std::stod(m[1]);
            falseAlarm = std::stod(m[2]);
            EXPECT_EQ(std::stoi(m[4]) + std::stoi(m[5]), 60);
        }
        ASSERT_GT(rows, 0);
        // Below 100 rows, the stage ended before the default of 100 weak classifiers, so it must
        // have met both targets: the 0.995 hit rate asked for and the default false alarm of 0.3
        // that the file records.
        if (rows < 100) {
            EXPECT_GE(hitRate, 0.995);
            EXPECT_LE(falseAlarm, 0.3);
        }
        // The line that ended the rows must report the number of rows counted as the stage's weak
        // classifiers.
        EXPECT_EQ(run.lines[i], "Stage " + std::to_string(k) + ": " + std::to_string(rows) + " weak classifiers");
        // The first stage writes no cascade; from the second on, each stage writes the file with
        // all its stages so far.
        if (k >= 2) {
            EXPECT_EQ(run.lines[++i],
                      "Cascade written: " + folder.file("data/cascade.xml") + " (" + std::to_string(k) + " stages)");
        }
        // Where the stage's time went, phase by phase.
        EXPECT_TRUE(std::regex_match(
            run.lines[++i],
            std::regex("Stage " + std::to_string(k) +
                       R"( took \d+\.\d\d s: positives \d+\.\d\d s, negatives \d+\.\d\d s, feature values \d+\.\d\d s, )"
                       R"(weak classifiers \d+\.\d\d s, cascade file \d+\.\d\d s\. Cache: .*)")))
            << run.lines[i];
        ASSERT_EQ(run.lines[++i], "<END>");
        // Steps past <END> to the next stage's first line, or to the closing lines.
        ++i;
    }
    EXPECT_EQ(stages, 3);
    ASSERT_LT(i + 1, run.lines.size());
    // After three stages the run ends with these two lines, with the cascade line last.
    EXPECT_EQ(run.lines[i], "Training ends: all 3 stages are trained.");
    EXPECT_EQ(run.lines[i + 1], "Cascade: " + folder.file("data/cascade.xml") + ", 3 stages");
    EXPECT_EQ(run.lines.back(), run.lines[i + 1]);

    // The defaults are what the file says, read the analyzers' way.
    const auto parameters = analyzerParameters(folder.file("data/cascade.xml"));
    // Tag values as analyzerParameters reads them: the announced defaults, -minHitRate .995
    // written as 0.995, and stageNum equal to the three stages trained.
    const std::pair<const char*, const char*> tags[] = {
        {"stageType", "BOOST"}, {"featureType", "HAAR"}, {"height", "12"}, {"width", "12"}, {"boostType", "GAB"},
        {"minHitRate", "0.995"}, {"maxFalseAlarm", "0.3"}, {"weightTrimRate", "0.95"}, {"maxDepth", "1"},
        {"maxWeakCount", "100"}, {"maxCatCount", "0"}, {"featSize", "1"}, {"mode", "ALL"}, {"stageNum", "3"}};
    for (const auto& [tag, value] : tags)
        EXPECT_EQ(parameters.at(tag), value) << tag;
    // Only cascade.xml remains; nothing else is left in the data folder after a finished run.
    EXPECT_EQ(folderEntries(folder.file("data")), std::vector<std::string>{"cascade.xml"});
}

TEST(QuellarProcess, KilledAtTheSecondStagesEndLeavesALoadableTwoStageCascade)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    int ends = 0;
    // The predicate counts only <END> lines, since && skips ++ends for the others, and returns
    // true on the second; the child is killed once stage 2's transcript closes, after its
    // two-stage cascade was written.
    const ChildRun run =
        runChild(quellarProgram(), tinyArguments(folder, set), [&ends](const std::string& line) { return line == "<END>" && ++ends == 2; });
    // -1 shows the kill, not a normal exit.
    EXPECT_EQ(run.exitCode, -1);
    // The kill leaves only cascade.xml, and both OpenCV's loader and readCascade accept it.
    EXPECT_EQ(folderEntries(folder.file("data")), std::vector<std::string>{"cascade.xml"});
    cv::CascadeClassifier opencv;
    EXPECT_TRUE(opencv.load(folder.file("data/cascade.xml")));
    CascadeModel model;
    std::string error;
    ASSERT_TRUE(readCascade(folder.file("data/cascade.xml"), model, error)) << error;
    EXPECT_EQ(model.stages.size(), 2u);
}

TEST(QuellarProcess, AnEarlierCascadeIsAnnouncedAndReplaced)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    fs::create_directory(folder.file("data"));
    // A file that is no cascade at all stands where the cascade goes.
    writeTextFile(folder.file("data/cascade.xml"), "earlier");
    const RunOutput run = runQuellar(tinyArguments(folder, set));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.has("The earlier " + folder.file("data/cascade.xml") + " will be replaced once two stages are trained."));
    EXPECT_EQ(folderEntries(folder.file("data")), std::vector<std::string>{"cascade.xml"});
    // The run replaced the text and left no other file beside it.
    EXPECT_NE(readTextFile(folder.file("data/cascade.xml")), "earlier");
}

TEST(QuellarProcess, FewerThanTwoStagesIsAnErrorAndKeepsTheEarlierCascade)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    // Two negative images of 14x14: 13 windows in all.
    std::string list;
    for (int i = 0; i < 2; ++i) {
        const std::string path = folder.file("small" + std::to_string(i) + ".png");
        cv::imwrite(path, texturedImage(14, 14, 70 + i));
        list += path + "\n";
    }
    writeTextFile(folder.file("small.txt"), list);
    fs::create_directory(folder.file("data"));
    writeTextFile(folder.file("data/cascade.xml"), "earlier cascade");
    // -bg and -numNeg follow the defaults in the argument list; five negatives are asked of the
    // small images.
    auto arguments = tinyArguments(folder, set, {{"-bg", folder.file("small.txt")}, {"-numNeg", "5"}});
    const ChildRun run = runChild(quellarProgram(), arguments);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines.back(), "<ERROR>");
    EXPECT_EQ(run.lines[run.lines.size() - 2], "Error: Fewer than two stages could be trained; no cascade written.");
    // The earlier file is kept because, as the replacement announcement says, it is replaced only
    // once two stages are trained.
    EXPECT_EQ(readTextFile(folder.file("data/cascade.xml")), "earlier cascade");
    EXPECT_EQ(folderEntries(folder.file("data")), std::vector<std::string>{"cascade.xml"});
    // Every <BEGIN> was closed.
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "<BEGIN>"), std::count(run.lines.begin(), run.lines.end(), "<END>"));
}

namespace {

struct ErrorCase {
    const char* name;
    // A function rather than a list, so a case can make its files in the test's own folder, which
    // exists only once the test runs.
    std::function<std::vector<std::pair<std::string, std::string>>(const TempFolder&)> overrides;
    // Prefix of the line just before <ERROR>.
    const char* errorStartsWith;
};

class QuellarErrors : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

TEST_P(QuellarErrors, ErrorLinesThenErrorTagAndNothingWritten)
{
    const ErrorCase c = GetParam();
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    // Called after tinySet, so the case's files sit beside the training set in the same folder.
    const auto overrides = c.overrides(folder);
    const RunOutput run = runQuellar(tinyArguments(folder, set, overrides));
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines.back(), "<ERROR>");
    // rfind from position 0 returning 0 is a starts-with test.
    EXPECT_EQ(run.lines[run.lines.size() - 2].rfind(c.errorStartsWith, 0), 0u) << run.lines[run.lines.size() - 2];
    // No stage began: the error came before training.
    EXPECT_FALSE(run.has("<BEGIN>"));
    // The data folder is not made (or, when it is a file, left alone).
    EXPECT_TRUE(!fs::exists(folder.file("data")) || fs::is_regular_file(folder.file("data")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuellarErrors,
    ::testing::Values(
        ErrorCase{"LowerCaseWord", [](const TempFolder&) { return std::vector<std::pair<std::string, std::string>>{{"-bt", "gab"}}; },
                  "Error: -bt \"gab\" is not one of"},
        ErrorCase{"NoPositives", [](const TempFolder&) { return std::vector<std::pair<std::string, std::string>>{{"-numPos", "0"}}; },
                  "Error: -numPos 0 is out of range"},
        ErrorCase{"MissingVec",
                  [](const TempFolder& f) { return std::vector<std::pair<std::string, std::string>>{{"-vec", f.file("none.vec")}}; },
                  "Error: Cannot open the vec file"},
        ErrorCase{"ShortVec",
                  [](const TempFolder& f) {
                      // Five bytes, fewer than the two 32-bit and two 16-bit header fields that
                      // PoolLargerThanTheMachine writes.
                      writeTextFile(f.file("short.vec"), "12345");
                      return std::vector<std::pair<std::string, std::string>>{{"-vec", f.file("short.vec")}};
                  },
                  "Error: The vec file"},
        ErrorCase{"OtherSampleSize", [](const TempFolder&) { return std::vector<std::pair<std::string, std::string>>{{"-w", "13"}}; },
                  "Error: The vec file"},
        ErrorCase{"NoUsableNegative",
                  [](const TempFolder& f) {
                      // A missing absolute path, an empty line and a name found nowhere, with CR
                      // LF ends: nothing in the list is usable.
                      writeTextFile(f.file("bad.txt"), f.file("missing.png") + "\r\n\r\nnot-there.jpg\r\n");
                      return std::vector<std::pair<std::string, std::string>>{{"-bg", f.file("bad.txt")}};
                  },
                  "Error: No usable negative image"},
        ErrorCase{"DataIsAFile",
                  [](const TempFolder& f) {
                      // data is made a regular file; the check after the run accepts that it is
                      // left as it is.
                      writeTextFile(f.file("data"), "a file");
                      return std::vector<std::pair<std::string, std::string>>{};
                  },
                  "Error: The data folder"},
        ErrorCase{"PoolLargerThanTheMachine",
                  [](const TempFolder& f) {
                      // One textured 999 x 999 sample and a negative image of that size: even the
                      // LBP pool of such a window (the smaller kind) would take some 280 GB.
                      constexpr int kSide = 999;
                      const cv::Mat sample = texturedImage(kSide, kSide, 5);
                      std::ofstream vec(f.file("big.vec"), std::ios::binary);
                      // Header: one sample of kSide * kSide = 998001 values, then two 16-bit
                      // fields of zero and a zero byte ahead of the sample.
                      const std::int32_t header[2] = {1, kSide * kSide};
                      const std::int16_t range[2] = {0, 0};
                      vec.write(reinterpret_cast<const char*>(header), sizeof header);
                      vec.write(reinterpret_cast<const char*>(range), sizeof range);
                      vec.put('\0');
                      // Each pixel goes in row by row as a 16-bit value.
                      for (int r = 0; r < kSide; ++r)
                          for (int c = 0; c < kSide; ++c) {
                              const std::int16_t value = sample.at<std::uint8_t>(r, c);
                              vec.write(reinterpret_cast<const char*>(&value), sizeof value);
                          }
                      vec.close();
                      cv::imwrite(f.file("big.png"), sample);
                      // A bare name: entries are found beside the list, as
                      // UnreadableNegativesAreSummedUpInOneLine expects of missing.png.
                      writeTextFile(f.file("big.txt"), "big.png\n");
                      return std::vector<std::pair<std::string, std::string>>{
                          {"-w", "999"}, {"-h", "999"}, {"-vec", f.file("big.vec")}, {"-bg", f.file("big.txt")}, {"-numPos", "1"},
                          {"-featureType", "LBP"}};
                  },
                  "Error: The feature pool of"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuellarProcess, UnreadableNegativesAreSummedUpInOneLine)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    std::string list = readTextFile(set.synth.negativeListPath);
    cv::imwrite(folder.file("tiny.png"), texturedImage(8, 8, 1));
    // An unreadable name, an 8 x 8 image smaller than the 12 x 12 window, and an empty line: only
    // the first two count as skipped, named with the list's folder in front.
    list += "missing.png\r\ntiny.png\r\n\r\n";
    writeTextFile(folder.file("mixed.txt"), list);
    const RunOutput run = runQuellar(tinyArguments(folder, set, {{"-bg", folder.file("mixed.txt")}}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.has("Skipped 2 negative images that cannot be read or are smaller than 12 x 12: " +
                        folder.file("missing.png") + ", " + folder.file("tiny.png")));
    // The eight images from tinySet stay usable.
    EXPECT_TRUE(run.has("Negative images: 8 usable."));
}

TEST(QuellarProcess, ACascadeThatCannotBeWrittenIsAnErrorBeforeAnyStage)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    fs::create_directories(folder.file("data"));
    // A named pipe where the cascade goes: refused, never opened (that would block) nor replaced,
    // and found before a stage is trained.
    ASSERT_EQ(::mkfifo(folder.file("data/cascade.xml").c_str(), 0600), 0);
    const RunOutput run = runQuellar(tinyArguments(folder, set));
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines.back(), "<ERROR>");
    EXPECT_EQ(run.lines[run.lines.size() - 2],
              "Error: Cannot write " + folder.file("data/cascade.xml") + ": it is not a regular file.");
    EXPECT_FALSE(run.has("<BEGIN>"));
    // The pipe is still there afterwards, not replaced by a file.
    EXPECT_TRUE(fs::is_fifo(folder.file("data/cascade.xml")));
    EXPECT_EQ(folderEntries(folder.file("data")), std::vector<std::string>{"cascade.xml"});
}

// A -data folder where no file can be made (procfs refuses every new file, root's too) would
// show only when the second stage's cascade is written: it ends the run at the start instead.
TEST(QuellarProcess, ADataFolderWhereNoFileCanBeMadeEndsTheRunAtTheStart)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    auto arguments = tinyArguments(folder, set);
    // The value after -data is swapped for /proc/self; the assertion makes sure the flag is in the
    // list.
    const auto data = std::find(arguments.begin(), arguments.end(), "-data");
    ASSERT_NE(data, arguments.end());
    *(data + 1) = "/proc/self";
    const RunOutput run = runQuellar(arguments);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines.back(), "<ERROR>");
    EXPECT_EQ(run.lines[run.lines.size() - 2].rfind("Error: Cannot create a file beside /proc/self/cascade.xml: ", 0), 0u)
        << run.lines[run.lines.size() - 2];
    // Nothing was read or trained before the error.
    EXPECT_FALSE(run.hasPrefix("Vec file holds"));
    EXPECT_FALSE(run.has("<BEGIN>"));
}

// The start's check makes a file beside cascade.xml and removes it: an earlier cascade and the
// folder stay exactly as they were when the run then fails.
TEST(QuellarProcess, TheDataFolderCheckLeavesNothingBehind)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    fs::create_directory(folder.file("data"));
    writeTextFile(folder.file("data/cascade.xml"), "earlier cascade");
    // A list naming only a missing image makes the run fail after the start's check of the data
    // folder.
    writeTextFile(folder.file("none.txt"), folder.file("missing.png") + "\n");
    const RunOutput run = runQuellar(tinyArguments(folder, set, {{"-bg", folder.file("none.txt")}}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.has("Error: No usable negative image in " + folder.file("none.txt") + "."));
    EXPECT_EQ(folderEntries(folder.file("data")), std::vector<std::string>{"cascade.xml"});
    EXPECT_EQ(readTextFile(folder.file("data/cascade.xml")), "earlier cascade");
}

namespace {

// Brix Quellar as a child process that must end by itself within the usual wait; one that
// blocks is killed when the test gives up.
ChildRun runQuellarWithin(const std::vector<std::string>& arguments, const std::function<bool(const std::string&)>& stopAt = {})
{
    ChildOptions options;
    options.stopAt = stopAt;
    // The wait's failure message is the output read so far, which shows where a run that did not
    // end stopped.
    Child child(quellarProgram(), arguments, options);
    EXPECT_TRUE(child.started());
    EXPECT_TRUE(platform::testing::waitUntil([&] { return child.ended(); }, "Brix Quellar ends")) << child.run().output;
    return child.run();
}

struct UnusableNegativesCase {
    const char* name;
    // True puts tinySet's eight usable images ahead of the three unusable entries.
    bool withUsableImages;
};

class UnusableNegatives : public ::testing::TestWithParam<UnusableNegativesCase> {};

} // namespace

// Lines of the negative list that name a named pipe (no writer ever comes), a folder or a
// device are skipped and named like any image that cannot be read, at once; with nothing else
// usable, the skipped ones are named before the error.
TEST_P(UnusableNegatives, AreSkippedAndNamedAtOnce)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    // A named pipe and a folder given image names, with /dev/zero added below as a device.
    ASSERT_EQ(::mkfifo(folder.file("pipe.png").c_str(), 0600), 0);
    fs::create_directory(folder.file("folder.png"));
    std::string list = GetParam().withUsableImages ? readTextFile(set.synth.negativeListPath) : std::string();
    list += folder.file("pipe.png") + "\n" + folder.file("folder.png") + "\n/dev/zero\n";
    writeTextFile(folder.file("kinds.txt"), list);

    // A run that gets as far as its first stage has read every image: it is stopped there.
    const ChildRun run = runQuellarWithin(tinyArguments(folder, set, {{"-bg", folder.file("kinds.txt")}}),
                                          [](const std::string& line) { return line == "<BEGIN>"; });
    // The three unusable entries are named in one line, in the list's order, with full paths.
    const std::string skipped = "Skipped 3 negative images that cannot be read or are smaller than 12 x 12: " +
                                folder.file("pipe.png") + ", " + folder.file("folder.png") + ", /dev/zero";
    const auto at = std::find(run.lines.begin(), run.lines.end(), skipped);
    ASSERT_NE(at, run.lines.end()) << run.output;
    if (GetParam().withUsableImages) {
        // After the skipped line come the usable count and the first stage's <BEGIN>, where the
        // predicate stopped the run.
        EXPECT_TRUE(std::find(at, run.lines.end(), "Negative images: 8 usable.") != run.lines.end()) << run.output;
        EXPECT_TRUE(std::find(at, run.lines.end(), "<BEGIN>") != run.lines.end()) << run.output;
    } else {
        EXPECT_EQ(run.exitCode, 1);
        // Exactly three lines from the skipped one on: it, the error and <ERROR>.
        ASSERT_EQ(run.lines.end() - at, 3) << run.output;
        // The error names the list given with -bg.
        EXPECT_EQ(at[1], "Error: No usable negative image in " + folder.file("kinds.txt") + ".");
        EXPECT_EQ(at[2], "<ERROR>");
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, UnusableNegatives,
                         ::testing::Values(UnusableNegativesCase{"AmongImages", true},
                                           UnusableNegativesCase{"Alone", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuellarProcess, UsageForHelpOrNoArgumentsTouchesNoFile)
{
    TempFolder folder;
    namespace protocol = toolcommon::protocol;
    // No arguments, each help spelling, and help after another option: every one must print the
    // usage and exit with 0.
    const std::vector<std::vector<std::string>> asks = {{}, {"-help"}, {"--help"}, {"-h"}, {"-numPos", "5", "--help"}};
    for (const auto& arguments : asks) {
        ChildOptions options;
        // Each run happens inside the empty folder, so any file the tool made would show in the
        // final listing.
        options.workingFolder = folder.path();
        const ChildRun run = runChild(quellarProgram(), arguments, options);
        // The last argument, or (nothing), names the case in failure messages.
        const std::string asked = arguments.empty() ? "(nothing)" : arguments.back();
        EXPECT_EQ(run.exitCode, 0) << asked;
        ASSERT_FALSE(run.lines.empty()) << asked;
        EXPECT_EQ(run.lines.front().rfind("Usage: Brix Quellar -data <folder> -vec <vec file> ", 0), 0u) << run.output;
        // Every option the tool takes has its line, with what it means after it.
        std::vector<const char*> names(std::begin(protocol::kQuellarOptions), std::end(protocol::kQuellarOptions));
        names.insert(names.end(), std::begin(protocol::kQuellarOwnOptions), std::end(protocol::kQuellarOwnOptions));
        for (const char* name : names) {
            // A line must start with two spaces, the option and <, and be more than 20 characters
            // longer than that lead, leaving room for the meaning.
            const std::string lead = std::string("  -") + name + " <";
            EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                                    [&](const std::string& line) { return line.rfind(lead, 0) == 0 && line.size() > lead.size() + 20; }))
                << name << "\n" << run.output;
        }
        // Whole lines, spacing included, as the usage prints them.
        for (const char* line : {"  -numStages <count>                  stages to train, 2 to 100 (default 20)",
                                 "  -h <height>                         sample height in pixels, 3 to 999 (default 24)",
                                 "  -bt <GAB|DAB|RAB|LB>                boosting: gentle, discrete, real or logit (default GAB)"})
            EXPECT_TRUE(std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end()) << line << "\n" << run.output;
        // Usage alone is no error: the error tag never appears.
        EXPECT_FALSE(std::find(run.lines.begin(), run.lines.end(), "<ERROR>") != run.lines.end());
    }
    // After all five runs the working folder is still empty.
    EXPECT_TRUE(folderEntries(folder.path()).empty());
}

// Memory that runs out mid-training ends the run with its error and the error tag, never
// an abort: the value table of 6000 samples of 24 x 24 wants its whole 4 GiB cap, the
// process is allowed 1 GiB.
TEST(QuellarProcess, MemoryRunningOutIsAnErrorNotACrash)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any cap allows";
#else
    TempFolder folder;
    vectortools::VecFileWriter writer;
    // Each sample holds 24 * 24 = 576 values.
    ASSERT_TRUE(writer.open(folder.file("pos.vec"), 24 * 24));
    const cv::Mat object = synth::pattern(cv::Size(24, 24));
    for (int i = 0; i < 2000; ++i) {
        cv::Mat sample;
        // Contrast 0.6 + 0.0002 i and brightness i % 40 make the samples differ: sample 1000 is
        // scaled by 0.8 with nothing added.
        object.convertTo(sample, CV_8U, 0.6 + 0.0002 * i, i % 40);
        ASSERT_TRUE(writer.writeSample(sample));
    }
    ASSERT_TRUE(writer.commit());
    std::string list;
    for (int i = 0; i < 4; ++i) {
        const std::string path = folder.file("neg" + std::to_string(i) + ".png");
        ASSERT_TRUE(cv::imwrite(path, synth::background(40 + i, cv::Size(320, 240))));
        list += path + "\r\n";
    }
    writeTextFile(folder.file("neg.txt"), list);

    // 1024 * 1024 KiB caps the child at the 1 GiB named above.
    const ChildRun run = runChild(quellarProgram(),
                                  quellarArguments(folder.file("data"), folder.file("pos.vec"), folder.file("neg.txt"),
                                                   {{"-w", "24"}, {"-h", "24"}, {"-numPos", "2000"}, {"-numNeg", "4000"},
                                                    {"-numStages", "2"}, {"-precalcValBufSize", "4096"},
                                                    {"-precalcIdxBufSize", "0"}}),
                                  {}, 1024 * 1024);
    EXPECT_EQ(run.exitCode, 1) << run.output; // -1 would be a signal: an abort or a crash
    ASSERT_GE(run.lines.size(), 2u) << run.output;
    EXPECT_EQ(run.lines[run.lines.size() - 2], "Error: Out of memory; lower the pre-calc buffer sizes or use fewer samples.");
    EXPECT_EQ(run.lines.back(), "<ERROR>");
    EXPECT_FALSE(fs::exists(folder.file("data/cascade.xml")));
#endif
}

TEST(QuellarProcess, SameInputsAndSeedGiveTheSameBytes)
{
    TempFolder folder;
    const TrainingSet set = tinySet(folder);
    // Each feature type is trained twice from the same set, into folders aHAAR and bHAAR or aLBP
    // and bLBP; the second file must equal the first byte for byte.
    for (const char* type : {"HAAR", "LBP"}) {
        std::string first;
        for (const char* name : {"a", "b"}) {
            const std::string data = folder.file(std::string(name) + type);
            auto arguments = quellarArguments(data, set.vecPath, set.synth.negativeListPath,
                                              {{"-w", "12"}, {"-h", "12"}, {"-numPos", "36"}, {"-numNeg", "60"},
                                               {"-numStages", "3"}, {"-minHitRate", ".995"}, {"-featureType", type}});
            // A failed run stops this type's check; the message names the type.
            ASSERT_EQ(runQuellar(arguments).exitCode, 0) << type;
            const std::string cascade = readTextFile(data + "/cascade.xml");
            if (first.empty())
                first = cascade;
            else
                EXPECT_EQ(cascade, first) << type;
        }
    }
}

namespace {

struct TrainedCase {
    const char* name;
    const char* featureType;
    const char* boostType;
    int maxDepth;
};

class TrainedCascade : public ::testing::TestWithParam<TrainedCase> {};

} // namespace

TEST_P(TrainedCascade, OpenCvDecidesEveryWindowAsOurEvaluator)
{
    const TrainedCase c = GetParam();
    TempFolder folder;
    // Sloppy marks make classes that one split cannot part, so trees grow.
    const TrainingSet set = tinySet(folder, 2, 0.2);
    const std::string data = folder.file("data");
    const RunOutput run = runQuellar(tinyArguments(folder, set,
                                                   {{"-featureType", c.featureType}, {"-bt", c.boostType},
                                                    {"-maxDepth", std::to_string(c.maxDepth)}, {"-numPos", "60"},
                                                    {"-numNeg", "150"}}));
    ASSERT_EQ(run.exitCode, 0) << run.lines.back();
    CascadeModel model;
    std::string error;
    ASSERT_TRUE(readCascade(data + "/cascade.xml", model, error)) << error;
    // The node count of the largest tree. A tree of depth d has at most 2^d - 1 nodes: depth 3
    // gives 7, and stumps of depth 1 give 1.
    std::size_t deepest = 0;
    for (const Stage& stage : model.stages)
        for (const WeakTree& tree : stage.trees)
            deepest = std::max(deepest, tree.nodes.size());
    // For depths above 1, some tree must have split further, or the case would test only stumps.
    if (c.maxDepth > 1) {
        EXPECT_GT(deepest, 1u) << "trees of more than one node are meant to be tested";
    }
    EXPECT_LE(deepest, static_cast<std::size_t>((1 << c.maxDepth) - 1));
    // The file records the boosting, depth and feature type asked for.
    const auto parameters = analyzerParameters(data + "/cascade.xml");
    EXPECT_EQ(parameters.at("boostType"), c.boostType);
    EXPECT_EQ(parameters.at("maxDepth"), std::to_string(c.maxDepth));
    EXPECT_EQ(parameters.at("featureType"), c.featureType);

    // Windows from the positive images, so some are objects.
    cv::Mat mosaic(72 * 5, 96 * 6, CV_8UC1);
    // 30 positive images, 6 to a row: image 7 lands at column 1, row 1, in the rectangle from (96,
    // 72).
    for (int p = 0; p < 30; ++p)
        cv::imread(set.synth.positives[p].path, cv::IMREAD_GRAYSCALE).copyTo(mosaic(cv::Rect(p % 6 * 96, p / 6 * 72, 96, 72)));
    // No window may be decided differently by OpenCV and by the evaluator on readCascade's model,
    // and both outcomes must occur so that each path is exercised.
    const Agreement agreement = compareWithOpenCv(data + "/cascade.xml", model, 3000, 17, mosaic);
    EXPECT_EQ(agreement.disagreements, 0) << agreement.firstDisagreement;
    EXPECT_EQ(agreement.weightMismatches, 0);
    EXPECT_GT(agreement.accepted, 0);
    EXPECT_GT(agreement.rejected, 0);
}

// Depths 1 to 3 across all four boost types, with both feature types.
INSTANTIATE_TEST_SUITE_P(Kinds, TrainedCascade,
                         ::testing::Values(TrainedCase{"HaarGentleStumps", "HAAR", "GAB", 1},
                                           TrainedCase{"LbpGentleStumps", "LBP", "GAB", 1},
                                           TrainedCase{"HaarDiscreteStumps", "HAAR", "DAB", 1},
                                           TrainedCase{"HaarGentleDepth2", "HAAR", "GAB", 2},
                                           TrainedCase{"HaarRealDepth3", "HAAR", "RAB", 3},
                                           TrainedCase{"LbpLogitDepth2", "LBP", "LB", 2},
                                           TrainedCase{"LbpRealDepth3", "LBP", "RAB", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

/*
 * Runs the built Brix Vestrel as a child process against synthetic positive lists and checks its
 * output lines, exit codes and the .vec file it leaves; it also calls parseOptions, makeSample and
 * the grey conversion directly. The VestrelRun fixture gives each test a fresh temporary folder
 * with an "out" subfolder that serves as the working folder, so a relative -vec lands in out/.
 * Written samples are checked twice: by an external fixture script, and by reading them back with
 * VecReader and comparing them with OpenCV's own resize or with makeSample of the same crop.
 */
#include "tools/common/ToolProtocol.h"
#include "tools/common/ToolUsage.h"
#include "tools/common/testing/ChildProcess.h"
#include "tools/vestrel/Vestrel.h"
#include "tools/synth/Synth.h"
#include "formats/EightBit.h"
#include "formats/VecFile.h"
#include "formats/testing/VecTestSupport.h"
#include "platform/testing/Wait.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using vectortools::testing::fileBytes;
using vectortools::testing::runFixtureScript;
using namespace toolcommon::testing;

namespace {

// Qt's local 8-bit encoding of a path, the form the tool receives on its command line and prints
// back in its lines.
std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Runs "Brix Vestrel" as a child process in `folder`, standard input closed. With
// closedOutput the reading end of its output pipe is closed before the tool writes.
ChildRun runVestrel(const std::vector<std::string>& arguments, const QString& folder, bool closedOutput = false)
{
    ChildOptions options;
    // The tool resolves a relative -vec against this folder, which is why the tests pass m_dir/out
    // and then look for out/pos list.vec.
    options.workingFolder = local(folder);
    options.closedOutput = closedOutput;
    return runChild(vestrelProgram(), arguments, options);
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class VestrelRun : public ::testing::Test {
protected:
    // Must match the "-w 6 -h 4" that arguments() passes; 6 x 4 gives the 24 values per sample
    // that the header and the fixture script check.
    static constexpr int W = 6, H = 4;

    void SetUp() override
    {
        // The tool runs inside out/, which keeps the list, its images and the pipes the tests
        // create outside the folder whose entries some tests count.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("out"));
        // writeOddPositiveList writes the list and its images into the temporary folder and
        // returns the list's path; an empty path stops the test at the assert below.
        m_list = QFile::decodeName(synth::writeOddPositiveList(local(m_dir.path())).c_str());
        ASSERT_FALSE(m_list.isEmpty());
        // A 40 x 30 synthetic image; resized() crops it for the reference samples, so the
        // expectations assume it is the image the list's regions are cut from.
        m_a = synth::formulaImage(40, 30);
    }

    // Every kind of row the reader and Vestrel must handle (see synth::writeOddPositiveList).
    QString writeList() const { return m_list; }

    std::vector<std::string> arguments(const QString& list, const std::string& num, const std::string& vec = "pos list.vec")
    {
        // The trainer's full argument set; neg.txt is not created here, and the default vec name
        // holds a space that must survive as one argument.
        return {"-safe", "1", "-num", num, "-info", local(list), "-vec", vec, "-bg", "neg.txt", "-w", "6", "-h", "4"};
    }

    cv::Mat resized(const cv::Rect& crop, int interpolation) const
    {
        cv::Mat out;
        // The reference makeSample must equal: the crop of m_a resized to W x H by OpenCV with the
        // given interpolation.
        cv::resize(m_a(crop), out, cv::Size(W, H), 0, 0, interpolation);
        return out;
    }

    QTemporaryDir m_dir;
    cv::Mat m_a;
    QString m_list;
};

} // namespace

TEST_F(VestrelRun, PacksEveryUsableRegionInListOrder)
{
    const QString list = writeList();
    const auto run = runVestrel(arguments(list, "100"), m_dir.filePath("out"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto lines = run.lines;
    ASSERT_FALSE(lines.empty());
    // Every line, the last one too, ends in CR LF, and no line holds a stray CR or LF inside it.
    EXPECT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
    for (const auto& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    const std::string vecPath = local(m_dir.filePath("out/pos list.vec"));
    const std::vector<std::string> expectedStart = {"Info file: " + local(list), "Vec file: " + vecPath,
                                                    "Sample size: 6 x 4"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expectedStart);
    // The rows' messages come in list order, though images are read several at a time.
    auto after = lines.begin();
    for (const char* message : {"Skipped missing.png: cannot read the image", "Positive List Line 4 Cannot Be Read",
                                "Skipped img/corrupt.png: cannot read the image",
                                "Image img/a.png Has An Empty Region", "Only 8 of 100 samples could be made."}) {
        // Each search starts just past the previous match, so a message that comes before its
        // predecessor counts as missing.
        const auto found = std::find(after, lines.end(), message);
        EXPECT_NE(found, lines.end()) << message << " (in this order)\n" << run.output;
        if (found != lines.end())
            after = found + 1;
    }
    // Only 8 regions of the list are usable; -num 100 asks for more, so the shortfall line comes
    // before this total.
    EXPECT_EQ(lines.back(), "Made 8 samples of 6 x 4");

    // The independent check: size, header, separators and the exact regions.
    const QString dump = m_dir.filePath("dump.txt");
    // --vecsize 24 is 6 x 4 values per sample and --count 8 the samples expected.
    const auto check = runFixtureScript({"check", m_dir.filePath("out/pos list.vec"), "--vecsize", "24", "--count",
                                         "8", "--formula", "0:0:0:6:4", "--formula", "1:10:5:6:4", "--formula",
                                         "2:2:1:6:4", "--formula", "6:0:0:6:4", "--formula", "7:5:5:6:4", "--dump",
                                         dump});
    ASSERT_EQ(check.exitCode, 0) << check.output.toStdString();

    // The resized ones, against OpenCV's resize of the same crop.
    vectortools::VecReader reader;
    ASSERT_TRUE(reader.open(vecPath));
    std::vector<cv::Mat> samples;
    while (reader.next())
        samples.push_back(vectortools::SampleToImage(reader.values().data(), W, H));
    ASSERT_EQ(samples.size(), 8u);
    // Crops of 24 x 16 and 10 x 10 are at least 6 x 4 both ways, so area averaging applies; the 2
    // x 2 crop of sample 5 is smaller, so bilinear.
    EXPECT_TRUE(vectortools::testing::sameImage(samples[3], resized({0, 0, 24, 16}, cv::INTER_AREA)));
    EXPECT_TRUE(vectortools::testing::sameImage(samples[4], resized({30, 20, 10, 10}, cv::INTER_AREA)));
    EXPECT_TRUE(vectortools::testing::sameImage(samples[5], resized({38, 28, 2, 2}, cv::INTER_LINEAR)));
    // Count 8 and vector size 24, with the two remaining header fields zero.
    EXPECT_EQ(reader.header(), (vectortools::VecFileHeader{8, 24, 0, 0}));
    // Only the finished file remains in out/: no temporary file is left behind.
    EXPECT_EQ(QDir(m_dir.filePath("out")).entryList(QDir::Files), QStringList{"pos list.vec"});
}

TEST_F(VestrelRun, StopsAfterNumSamples)
{
    // With -num 3 the run stops after the first three usable regions, long before the list ends,
    // and still reports success.
    const auto run = runVestrel(arguments(writeList(), "3"), m_dir.filePath("out"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.lines.back(), "Made 3 samples of 6 x 4");
    EXPECT_EQ(runFixtureScript({"check", m_dir.filePath("out/pos list.vec"), "--vecsize", "24", "--count", "3",
                                "--formula", "2:2:1:6:4"})
                  .exitCode,
              0);
}

TEST_F(VestrelRun, ClosedOutputStillWritesTheWholeFile)
{
    // Every line the tool prints now goes to a closed pipe; it must still exit 0 and leave all 8
    // samples.
    const auto run = runVestrel(arguments(writeList(), "100"), m_dir.filePath("out"), true);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(runFixtureScript({"check", m_dir.filePath("out/pos list.vec"), "--vecsize", "24", "--count", "8"})
                  .exitCode,
              0);
}

TEST_F(VestrelRun, BadCommandLinesFailAndTouchNoFile)
{
    const QString list = writeList();
    const std::string info = local(list);
    // A file already at the default vec path; every refused run below must leave its bytes as they
    // are.
    const QString earlier = m_dir.filePath("out/pos list.vec");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier vec");
    }
    // A folder named like a vec file, for the "folder.vec" case below.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("out/folder.vec"));
    const std::string v = "pos list.vec";
    const struct Case {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"-info", info, "-vec", v}, "Error: -num is missing."},
        {{"-num", "5", "-vec", v}, "Error: -info is missing."},
        {{"-num", "5", "-info", info}, "Error: -vec is missing."},
        {{"-num", "abc", "-info", info, "-vec", v}, "Error: -num is not a whole number: \"abc\"."},
        {{"-num", "12x", "-info", info, "-vec", v}, "Error: -num is not a whole number: \"12x\"."},
        {{"-num", "0", "-info", info, "-vec", v}, "Error: Nothing to make: -num is 0."},
        {{"-num", "-3", "-info", info, "-vec", v}, "Error: -num must be at least 1, not -3."},
        {{"-num", "5", "-info", info, "-vec", v, "-w", "0"}, "Error: -w must be from 1 to 999, not 0."},
        {{"-num", "5", "-info", info, "-vec", v, "-h", "1000"}, "Error: -h must be from 1 to 999, not 1000."},
        {{"-num", "5", "-info", info, "-vec", v, "-w", "2x"}, "Error: -w is not a whole number: \"2x\"."},
        {{"-num", "5", "-num", "5", "-info", info, "-vec", v}, "Error: -num is given more than once."},
        {{"-num", "5", "-info", info, "-vec", v, "-h"}, "Error: -h needs a value."},
        {{"-num", "5", "-info", info, "-vec", v, "-x", "1"}, "Error: Unknown option \"-x\"."},
        {{"-num", "5", "-info", "", "-vec", v}, "Error: -info is empty."},
        {{"-num", "5", "-info", info, "-vec", ""}, "Error: -vec is empty."},
        {{"-num", "5", "-info", local(m_dir.filePath("none.txt")), "-vec", v},
         "Error: Cannot read the info file " + local(m_dir.filePath("none.txt"))},
        {{"-num", "5", "-info", local(m_dir.filePath("list")), "-vec", v},
         "Error: -info names a folder: " + local(m_dir.filePath("list"))},
        // A named pipe or a device never blocks the run nor is read without end.
        {{"-num", "5", "-info", local(m_dir.filePath("pipe.txt")), "-vec", v},
         "Error: Cannot read the info file " + local(m_dir.filePath("pipe.txt"))},
        {{"-num", "5", "-info", "/dev/zero", "-vec", v}, "Error: Cannot read the info file /dev/zero"},
    };
    // The FIFO must exist before the loop reaches the pipe.txt case; nothing ever writes to it, so
    // opening it for reading would wait for a writer.
    EXPECT_EQ(::mkfifo(local(m_dir.filePath("pipe.txt")).c_str(), 0600), 0);
    // Each case must exit 1 with its error as the final line; the cases pass neither -safe nor
    // -bg, which the tool does not require.
    for (const auto& c : cases) {
        const auto run = runVestrel(c.arguments, m_dir.filePath("out"));
        EXPECT_EQ(run.exitCode, 1) << c.error;
        const auto lines = run.lines;
        ASSERT_FALSE(lines.empty()) << c.error;
        EXPECT_EQ(lines.back(), c.error);
    }
    // A folder where the file goes, or a folder that does not exist.
    for (const std::string vec : {"folder.vec", "missing/x.vec"}) {
        const auto run = runVestrel({"-num", "5", "-info", info, "-vec", vec}, m_dir.filePath("out"));
        EXPECT_EQ(run.exitCode, 1) << vec;
        // Only the prefix is fixed; the tool may add a reason after the name.
        EXPECT_EQ(run.lines.back().rfind("Error: Cannot write the vec file " + vec, 0), 0u) << run.output;
    }
    // A named pipe where the file goes is refused, never replaced by a regular file.
    ASSERT_EQ(::mkfifo(local(m_dir.filePath("out/pipe.vec")).c_str(), 0600), 0);
    const auto piped = runVestrel({"-num", "5", "-info", info, "-vec", "pipe.vec"}, m_dir.filePath("out"));
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_EQ(piped.lines.back(), "Error: Cannot write the vec file pipe.vec: it is not a regular file");
    struct stat pipeInfo {};
    // lstat, not stat, so the check sees the entry itself.
    ASSERT_EQ(::lstat(local(m_dir.filePath("out/pipe.vec")).c_str(), &pipeInfo), 0);
    EXPECT_TRUE(S_ISFIFO(pipeInfo.st_mode));
    // Nothing usable: an error, and the earlier file stays.
    QFile onlyMissing(m_dir.filePath("list/missing.txt"));
    ASSERT_TRUE(onlyMissing.open(QIODevice::WriteOnly));
    onlyMissing.write("missing.png,  1  0 0 6 4\n");
    onlyMissing.close();
    const auto none = runVestrel(arguments(onlyMissing.fileName(), "5"), m_dir.filePath("out"));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(fileBytes(earlier), "earlier vec");
    EXPECT_EQ(QDir(m_dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"folder.vec", "pos list.vec"})); // the pipe is no file: not listed
}

// A row may name a named pipe, which no writer ever opens: reading it as an image would hold
// the run for good. It is passed over like any image that cannot be read, and so are a
// folder and a device.
TEST_F(VestrelRun, RowsNamingAPipeAFolderOrADeviceAreSkippedAtOnce)
{
    // pipe.png is a FIFO with no writer, "out" is a folder beside the list, and /dev/zero is a
    // device without end.
    ASSERT_EQ(::mkfifo(local(m_dir.filePath("pipe.png")).c_str(), 0600), 0);
    ASSERT_TRUE(cv::imwrite(local(m_dir.filePath("good.png")), m_a));
    QFile list(m_dir.filePath("kinds.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Rows resolve against the list's folder, not the working folder: good.png lies beside
    // kinds.txt and is still read while the tool runs in out/.
    list.write("pipe.png,  1  0 0 6 4\nout,  1  0 0 6 4\n/dev/zero,  1  0 0 6 4\ngood.png,  1  0 0 6 4\n");
    list.close();

    ChildOptions options;
    options.workingFolder = local(m_dir.filePath("out"));
    // Started directly rather than through runVestrel so that waitUntil bounds the wait, and a run
    // that never ends fails the assert with the output it printed.
    Child child(vestrelProgram(), arguments(list.fileName(), "5"), options);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(platform::testing::waitUntil([&] { return child.ended(); }, "Brix Vestrel ends"))
        << child.run().output;
    const ChildRun& run = child.run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* skipped : {"Skipped pipe.png: cannot read the image", "Skipped out: cannot read the image",
                                "Skipped /dev/zero: cannot read the image"})
        EXPECT_TRUE(contains(run.lines, skipped)) << skipped << "\n" << run.output;
    ASSERT_FALSE(run.lines.empty());
    // Only the good.png row gives a sample, and the count wording stays "1 samples".
    EXPECT_EQ(run.lines.back(), "Made 1 samples of 6 x 4");
    vectortools::VecReader reader;
    ASSERT_TRUE(reader.open(local(m_dir.filePath("out/pos list.vec"))));
    ASSERT_TRUE(reader.next());
    // The reference goes through the same grey conversion and makeSample; the 6 x 4 crop equals
    // the sample size, so area averaging applies.
    const cv::Mat good = eightbit::toGrey8(cv::imread(local(m_dir.filePath("good.png")), cv::IMREAD_UNCHANGED));
    EXPECT_TRUE(vectortools::testing::sameImage(vectortools::SampleToImage(reader.values().data(), W, H),
                                                vestrel::makeSample(good, {0, 0, W, H}, {W, H})));
    // Exactly one sample: nothing else was written.
    EXPECT_FALSE(reader.next());
}

TEST_F(VestrelRun, HelpPrintsEveryOptionAndTouchesNoFile)
{
    const std::string info = local(writeList());
    // Help wins wherever it appears, even after other options or when "-num" is left without a
    // value.
    const std::vector<std::vector<std::string>> asks = {
        {"-h"}, {"-help"}, {"--help"}, {"-num", "5", "--help"}, {"-help", "-num"}};
    for (const auto& arguments : asks) {
        const auto run = runVestrel(arguments, m_dir.filePath("out"));
        EXPECT_EQ(run.exitCode, 0) << arguments.front();
        const auto lines = run.lines;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().rfind("Usage: Brix Vestrel ", 0), 0u) << run.output;
        for (const char* option : {"-num", "-info", "-vec", "-w", "-h", "-bg", "-safe"}) {
            // Each option has a usage line that starts with two spaces, the option and its "<"
            // value placeholder.
            const std::string lead = std::string("  ") + option + " <";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.rfind(lead, 0) == 0; }))
                << option;
        }
        // Exactly two lines carry "default 24": the width and the height.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("default 24") != std::string::npos; }),
                  2);
    }
    // No run in the loop left anything in out/.
    EXPECT_TRUE(QDir(m_dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // "-h" with a value is the height, and a value that happens to read "--help" is a file name.
    EXPECT_FALSE(toolcommon::asksForHelp({"-num", "5", "-info", info, "-vec", "v.vec", "-h", "24"}));
    EXPECT_FALSE(toolcommon::asksForHelp({"-info", "--help", "-num", "5", "-vec", "v.vec"}));
    // An empty command line is no request for help.
    EXPECT_FALSE(toolcommon::asksForHelp({}));
}

TEST(VestrelOptions, EmptySizeMeansTwentyFourWithANote)
{
    // -safe takes any value, a value that starts with "-" ("-l", "-v") is still a value, an empty
    // -bg passes, and an empty -w falls back to 24.
    const auto parsed =
        vestrel::parseOptions({"-safe", "x", "-num", "2", "-info", "-l", "-vec", "-v", "-bg", "", "-w", "", "-h", "32"});
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_EQ(parsed.options->width, 24);
    EXPECT_EQ(parsed.options->height, 32);
    EXPECT_EQ(parsed.options->info, "-l");
    EXPECT_EQ(parsed.options->vec, "-v");
    // Only -w gets a note; -h was given as 32.
    EXPECT_EQ(parsed.notes, std::vector<std::string>{"-w is not given: the sample width is 24."});
}

TEST(VestrelOptions, EveryOptionTheTrainerPassesIsKnown)
{
    std::vector<std::string> arguments;
    // Every option name the trainer may pass, each with the value 7, so the numeric ones must come
    // back as 7.
    for (const char* name : toolcommon::protocol::kVestrelOptions)
        arguments.insert(arguments.end(), {std::string("-") + name, "7"});
    const auto parsed = vestrel::parseOptions(arguments);
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_EQ(parsed.options->num, 7);
    EXPECT_EQ(parsed.options->width, 7);
    EXPECT_EQ(parsed.options->height, 7);
    // A name is matched whole: "-numStages" is unknown even though it begins with "-num".
    EXPECT_FALSE(vestrel::parseOptions({"-numStages", "2"}).options.has_value());
}

TEST(VestrelImages, GreyConversionOfEveryKindOfImage)
{
    // 16-bit values are divided by 257 and rounded to nearest, so 65535 gives 255.
    cv::Mat wide(1, 3, CV_16UC1);
    wide.at<ushort>(0, 0) = 65535;
    wide.at<ushort>(0, 1) = 257 * 100 + 128; // 100.498 -> 100
    wide.at<ushort>(0, 2) = 257 * 100 + 129; // 100.502 -> 101
    EXPECT_TRUE(vectortools::testing::sameImage(eightbit::toGrey8(wide), (cv::Mat_<uchar>(1, 3) << 255, 100, 101)));

    // Two channels: only the first, 7, is kept and the second, 200, is dropped.
    cv::Mat two(1, 2, CV_8UC2, cv::Scalar(7, 200));
    EXPECT_TRUE(vectortools::testing::sameImage(eightbit::toGrey8(two), cv::Mat(1, 2, CV_8UC1, cv::Scalar(7))));

    // Floats are not rescaled but saturated to 0..255: -5 gives 0 and 300 gives 255.
    cv::Mat floats(1, 2, CV_32FC1);
    floats.at<float>(0, 0) = -5.f;
    floats.at<float>(0, 1) = 300.f;
    EXPECT_TRUE(vectortools::testing::sameImage(eightbit::toGrey8(floats), (cv::Mat_<uchar>(1, 2) << 0, 255)));

    // Three channels are taken as BGR, matching cvtColor with COLOR_BGR2GRAY.
    cv::Mat bgr(1, 1, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat expected;
    cv::cvtColor(bgr, expected, cv::COLOR_BGR2GRAY);
    EXPECT_TRUE(vectortools::testing::sameImage(eightbit::toGrey8(bgr), expected));
    // An empty image stays empty.
    EXPECT_TRUE(eightbit::toGrey8(cv::Mat()).empty());
}

TEST(VestrelOnGeneratedSet, TheSharedReaderShowsEverySampleMade)
{
    QTemporaryDir dir;
    // Seed 5 fixes the set; no negatives are generated, and -bg still names the negative list.
    synth::SynthOptions options;
    options.seed = 5;
    options.positives = 8;
    options.negatives = 0;
    // JPEG images: the tool and the check decode the same files, so lossy compression cannot make
    // them differ.
    options.jpeg = true;
    synth::SynthSet set;
    ASSERT_TRUE(synth::generateSet(local(dir.path()), options, set));
    std::size_t objects = 0;
    for (const auto& image : set.positives)
        objects += image.objects.size();

    // -num equals the total object count, so every object of every image should be packed.
    const auto run = runVestrel({"-safe", "1", "-num", std::to_string(objects), "-info", set.positiveListPath, "-vec",
                                 "positives.vec", "-bg", set.negativeListPath, "-w", "24", "-h", "24"},
                                dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    vectortools::VecReader reader;
    ASSERT_TRUE(reader.open(local(dir.filePath("positives.vec"))));
    std::size_t shown = 0;
    // The vec file must follow image order and then each image's object order, one sample per
    // object.
    for (const auto& image : set.positives) {
        const cv::Mat grey = eightbit::toGrey8(cv::imread(image.path, cv::IMREAD_UNCHANGED));
        for (const cv::Rect& r : image.objects) {
            ASSERT_TRUE(reader.next());
            EXPECT_TRUE(vectortools::testing::sameImage(reader.image(), vestrel::makeSample(grey, r, {24, 24})));
            ++shown;
        }
    }
    // No extra sample follows the last object.
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(shown, objects);
}

/*
 * Tests how StillExtractor turns a frame source into numbered stills. The source is either a fake
 * that builds a frame from its access index or a real capture opened from the settings' source
 * text. StillExtractor::run reads frames, writes every step-th one into the output folder, reports
 * each running count and a preview to a RecordingSink, and returns an ExtractionOutcome whose end
 * and detail say why it finished. The fixture gives each test a fresh temporary folder and a
 * ten-frame grey-level video. Separate tests cover stillPath naming, makePreview's fixed-size
 * four-channel output, stopping through a stop token, failed saves, and runExtraction on a
 * platform::Worker thread.
 */
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/Samples.h"
#include "platform/Worker.h"
#include "stills/core/ExtractionRun.h"
#include "stills/core/StillExtractor.h"
#include "platform/testing/FailingSaves.h"
#include "platform/testing/NamedPipe.h"
#include "platform/testing/Wait.h"
#include "stills/tests/StillsFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <climits>

using namespace stills;
using detection::FrameSource;
using detection::testing::FakeFrameSource;
using stills::testing::RecordingSink;
using End = ExtractionOutcome::End;

namespace {

// Fixture whose every test starts from an empty output folder "out" and a video "levels.avi" of
// ten frames, both inside a temporary directory that is removed with the fixture.
class StillExtractorTest : public ::testing::Test {
protected:
    // Any failed assertion here aborts the test, so no test body runs without its folder and
    // video.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("out");
        ASSERT_TRUE(QDir().mkpath(m_out));
        m_video = m_dir.filePath("levels.avi");
        ASSERT_TRUE(detection::samples::writeGreyLevelVideo(m_video, 10));
    }

    // Takes the start and step as the text a user would type, so the tests exercise the form
    // parsing in settingsFromForm as well as the extractor; the source is always the fixture
    // video.
    ExtractionSettings settings(const QString& start = "0", const QString& step = "1", bool png = true,
                                bool grey = false, bool blur = false, const QString& prefix = "s") const
    {
        return settingsFromForm(m_video, m_out, png, prefix, start, step, grey, blur);
    }

    // Through the program's own way of opening a source.
    ExtractionOutcome runOnVideo(const ExtractionSettings& s, RecordingSink& sink)
    {
        // The source is opened from its text, so an unopenable path still yields a source object
        // whose first read ends the run.
        const std::unique_ptr<FrameSource> source = detection::openCaptureFrameSource(detection::parseSource(s.source));
        std::stop_source stop;
        // The stop source is local and never triggered, so only the end of input, a write failure
        // or an error can end these runs.
        return StillExtractor(s, *source, sink, stop.get_token()).run();
    }

    QStringList stillsWritten() const
    {
        // Sorted by name, so comparisons with an expected list do not depend on the order in which
        // the files were written.
        return QDir(m_out).entryList(QDir::Files, QDir::Name);
    }

    // Reads the file with its own depth and channels and returns the mean of the first channel; -1
    // marks an unreadable file, which no EXPECT_NEAR against a real level accepts.
    static double meanLevel(const QString& path)
    {
        const cv::Mat image = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
        return image.empty() ? -1.0 : cv::mean(image)[0];
    }

    QTemporaryDir m_dir;
    QString m_out;
    QString m_video;
};

cv::Mat solid(int type, double level, int width = 64, int height = 48)
{
    // cv::Mat takes rows first, so height comes before width here.
    return cv::Mat(height, width, type, cv::Scalar::all(level));
}

// Frames of the given type for `count` accesses, then nothing.
std::function<cv::Mat(long long)> frames(int type, long long count)
{
    // The level is 10 times k modulo 20, so frame 3 has level 30 and frame 25 has level 50; levels
    // stay within 0 to 190 however many frames are read. An empty Mat tells the extractor that the
    // input has ended.
    return [type, count](long long k) { return k < count ? solid(type, 10.0 * double(k % 20)) : cv::Mat(); };
}

QByteArray headOf(const QString& path, int bytes)
{
    // An unopenable file yields an empty array, which differs from any expected header.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

} // namespace

// Start 7 and step 3 on ten frames: the 3rd, 6th and 9th frames are written as s7, s8 and s9, and
// the tenth frame is read but not written.
TEST_F(StillExtractorTest, EveryThirdFrameOfTheVideoBecomesANumberedStill)
{
    RecordingSink sink;
    const ExtractionOutcome outcome = runOnVideo(settings("7", "3"), sink);

    EXPECT_EQ(outcome.end, End::EndOfInput);
    EXPECT_EQ(outcome.count, 3);
    // The sink receives the running count after each still and exactly one outcome at the end.
    EXPECT_EQ(sink.counts(), (std::vector<long long>{1, 2, 3}));
    ASSERT_EQ(sink.outcomes().size(), 1u);
    EXPECT_EQ(stillsWritten(), (QStringList{"s7.png", "s8.png", "s9.png"}));
    // The 3rd, 6th and 9th frames: levels 40, 100 and 160.
    EXPECT_NEAR(meanLevel(m_out + "/s7.png"), 40, 4);
    EXPECT_NEAR(meanLevel(m_out + "/s8.png"), 100, 4);
    EXPECT_NEAR(meanLevel(m_out + "/s9.png"), 160, 4);

    // The preview comes from the last still written (level 160), scaled to the fixed preview size
    // and converted to four channels.
    const cv::Mat preview = sink.lastPreview();
    EXPECT_EQ(preview.cols, kPreviewWidth);
    EXPECT_EQ(preview.rows, kPreviewHeight);
    EXPECT_EQ(preview.type(), CV_8UC4);
    EXPECT_NEAR(preview.at<cv::Vec4b>(30, 40)[1], 160, 4);
}

TEST_F(StillExtractorTest, AStepOfOneOrLessWritesEveryFrame)
{
    // An empty step, zero, one and a negative step all fall back to writing each of the ten
    // frames.
    for (const char* step : {"", "0", "1", "-5"}) {
        SCOPED_TRACE(step);
        // The folder is emptied between cases, so every count sees only this run's stills.
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        RecordingSink sink;
        EXPECT_EQ(runOnVideo(settings("0", step), sink).count, 10);
        EXPECT_EQ(stillsWritten().size(), 10);
    }
}

// As in strtol, leading digits are read up to the first other character and an empty text gives 0,
// so "12ab" starts at 12. With step 5 the 5th and 10th frames give two stills per case.
TEST_F(StillExtractorTest, TheStartNumberIsReadLikeTheCRuntime)
{
    const struct {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {{"", "s0.png", "s1.png"}, {"-2", "s-2.png", "s-1.png"}, {"12ab", "s12.png", "s13.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QDir(m_out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_out));
        RecordingSink sink;
        runOnVideo(settings(c.text, "5"), sink);
        EXPECT_TRUE(QFile::exists(m_out + "/" + c.first));
        EXPECT_TRUE(QFile::exists(m_out + "/" + c.second));
        EXPECT_EQ(stillsWritten().size(), 2);
    }
}

// The path is the folder, a slash, the prefix, the number and the format's extension. A default
// ExtractionSettings gives no prefix and png, and a folder ending in a slash is not trimmed, so it
// gives a double slash.
TEST(StillPath, NamesAreFolderPrefixNumberAndExtension)
{
    ExtractionSettings s;
    s.outputFolder = "/data/stills";
    EXPECT_EQ(stillPath(s, 0), "/data/stills/0.png");
    s.prefix = "car_";
    s.format = StillFormat::Jpg;
    EXPECT_EQ(stillPath(s, -3), "/data/stills/car_-3.jpg");
    s.outputFolder = "/data/stills/";
    EXPECT_EQ(stillPath(s, 5), "/data/stills//car_5.jpg");
    // Numbers run on past the range of a 32-bit integer.
    EXPECT_EQ(stillPath(s, 1LL + INT_MAX), "/data/stills//car_2147483648.jpg");
}

// An oversized start text is clamped to INT_MAX. With step 4 the 4th and 8th frames give
// 2147483647 and then 2147483648, so the count moves past the 32-bit range instead of wrapping.
TEST_F(StillExtractorTest, NumbersCountOnPastTheLargestStartNumber)
{
    RecordingSink sink;
    runOnVideo(settings("99999999999", "4"), sink);
    EXPECT_EQ(stillsWritten(), (QStringList{"s2147483647.png", "s2147483648.png"}));
}

TEST_F(StillExtractorTest, GreyStillsHaveOneChannelAndJpgAndPngHaveTheirSignatures)
{
    // Both formats are checked with two three-channel frames turned grey; still 1 is the second
    // frame.
    for (bool png : {true, false}) {
        SCOPED_TRACE(png ? "png" : "jpg");
        FakeFrameSource source(frames(CV_8UC3, 2));
        RecordingSink sink;
        std::stop_source stop;
        ExtractionSettings s = settings("0", "1", png, /*grey=*/true);
        StillExtractor(s, source, sink, stop.get_token()).run();

        const QString path = stillPath(s, 1);
        const cv::Mat still = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(still.empty());
        EXPECT_EQ(still.channels(), 1);
        // The first bytes are compared with each format's fixed file signature, so the test fails
        // if the wrong encoder was picked for the extension.
        if (png)
            EXPECT_EQ(headOf(path, 4), QByteArray("\x89\x50\x4E\x47", 4));
        else
            EXPECT_EQ(headOf(path, 3), QByteArray("\xFF\xD8\xFF", 3));
        // The grey preview shows the grey level in all three colours.
        const cv::Vec4b pixel = sink.lastPreview().at<cv::Vec4b>(0, 0);
        // A grey preview keeps one level in its first three channels, so they must match.
        EXPECT_EQ(pixel[0], pixel[1]);
        EXPECT_EQ(pixel[1], pixel[2]);
    }
}

// A single white pixel at (16,16) on a black 32 by 32 grey frame shows the blur kernel's extent.
// The unblurred still lights one pixel. The blurred one lights a 5 by 5 block from (14,14) to
// (18,18), 25 nonzero pixels, which implies a 5 by 5 kernel.
TEST_F(StillExtractorTest, BlurSpreadsOneWhitePixelIntoAFiveByFiveBlob)
{
    for (bool blur : {false, true}) {
        SCOPED_TRACE(blur ? "blur" : "plain");
        // Only access 0 yields a frame, so exactly one still, number 0, is written.
        FakeFrameSource source([](long long k) {
            if (k > 0)
                return cv::Mat();
            cv::Mat frame = solid(CV_8UC3, 0, 32, 32);
            frame.at<cv::Vec3b>(16, 16) = cv::Vec3b(255, 255, 255);
            return frame;
        });
        RecordingSink sink;
        std::stop_source stop;
        const ExtractionSettings s = settings("0", "1", true, /*grey=*/true, blur);
        StillExtractor(s, source, sink, stop.get_token()).run();

        const cv::Mat still = cv::imread(QFile::encodeName(stillPath(s, 0)).toStdString(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(still.type(), CV_8UC1);
        const cv::Rect lit = cv::boundingRect(still);
        EXPECT_EQ(lit, blur ? cv::Rect(14, 14, 5, 5) : cv::Rect(16, 16, 1, 1));
        EXPECT_EQ(cv::countNonZero(still), blur ? 25 : 1);
    }
}

TEST_F(StillExtractorTest, OneAndFourChannelFramesAreWrittenAndPreviewed)
{
    // One- and four-channel inputs, with grey on and off and blur always on, must each give three
    // stills and a four-channel preview.
    for (int type : {CV_8UC1, CV_8UC4}) {
        for (bool grey : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "channels " << CV_MAT_CN(type) << " grey " << grey);
            // The folder is emptied so that three stills means three from this case.
            QDir(m_out).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(m_out));
            FakeFrameSource source(frames(type, 3));
            RecordingSink sink;
            std::stop_source stop;
            const ExtractionOutcome outcome =
                StillExtractor(settings("0", "1", true, grey, /*blur=*/true), source, sink, stop.get_token()).run();
            EXPECT_EQ(outcome.end, End::EndOfInput);
            EXPECT_EQ(outcome.count, 3);
            EXPECT_EQ(stillsWritten().size(), 3);
            EXPECT_EQ(sink.lastPreview().type(), CV_8UC4);
        }
    }
}

TEST(StillPreview, SixteenBitStillsAreShownInTheirEightBitForm)
{
    // 257 x 100 + 128 is 100.498 steps of 257: 100, where a division by 256 would give 101.
    const struct {
        int type;
        cv::Scalar level;
        cv::Vec4b shown;
    } cases[] = {
        {CV_16UC1, cv::Scalar(257 * 100 + 128), {100, 100, 100, 255}},
        {CV_16UC3, cv::Scalar(65535, 0, 257 * 100 + 128), {255, 0, 100, 255}},
        {CV_16UC4, cv::Scalar(0, 257 * 7, 65535, 0), {0, 7, 255, 0}},
    };
    for (const auto& c : cases) {
        cv::Mat preview;
        makePreview(cv::Mat(120, 160, c.type, c.level), preview);
        ASSERT_EQ(preview.type(), CV_8UC4) << c.type;
        ASSERT_EQ(preview.size(), cv::Size(kPreviewWidth, kPreviewHeight));
        EXPECT_EQ(preview.at<cv::Vec4b>(30, 40), c.shown) << c.type;
    }
    cv::Mat preview;
    // A two-channel 16-bit image has no preview conversion, and makePreview reports this with a
    // cv::Exception.
    EXPECT_THROW(makePreview(cv::Mat(120, 160, CV_16UC2, cv::Scalar::all(0)), preview), cv::Exception);
}

// Frames never run out, so only the stop can end these runs.
TEST_F(StillExtractorTest, StopEndsALongSkipAtOnce)
{
    // The token is set during the skip towards the second still: that still is never written.
    for (long long stopAfter : {1LL, 5LL, 1000LL, 1001LL, 1500LL}) {
        SCOPED_TRACE(stopAfter);
        FakeFrameSource source(frames(CV_8UC3, LLONG_MAX));
        std::stop_source stop;
        source.afterAccess = [&](long long accesses) {
            if (accesses == stopAfter)
                stop.request_stop();
        };
        RecordingSink sink;
        const ExtractionOutcome outcome =
            StillExtractor(settings("0", "1000"), source, sink, stop.get_token()).run();
        EXPECT_EQ(outcome.end, End::Stopped);
        EXPECT_EQ(outcome.count, stopAfter < 1000 ? 0 : 1);
        EXPECT_LE(source.accesses(), stopAfter + 1);
    }
}

// Stopping after the 4th access with step 1: the four frames already read are all written, and no
// fifth read happens.
TEST_F(StillExtractorTest, StopWithEveryFrameWritesAtMostOneMoreStill)
{
    FakeFrameSource source(frames(CV_8UC3, LLONG_MAX));
    std::stop_source stop;
    source.afterAccess = [&](long long accesses) {
        if (accesses == 4)
            stop.request_stop();
    };
    RecordingSink sink;
    const ExtractionOutcome outcome = StillExtractor(settings("0", "1"), source, sink, stop.get_token()).run();
    EXPECT_EQ(outcome.end, End::Stopped);
    EXPECT_EQ(outcome.count, 4);
    EXPECT_EQ(source.reads, 4);
}

// An empty source costs exactly one access, gives no count reports, and still ends with one
// outcome report.
TEST_F(StillExtractorTest, ASourceWithoutFramesIsReadOnce)
{
    FakeFrameSource source(frames(CV_8UC3, 0));
    RecordingSink sink;
    std::stop_source stop;
    const ExtractionOutcome outcome = StillExtractor(settings("0", "50"), source, sink, stop.get_token()).run();
    EXPECT_EQ(outcome.end, End::EndOfInput);
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(source.accesses(), 1);
    EXPECT_TRUE(sink.counts().empty());
    EXPECT_EQ(sink.outcomes().size(), 1u);
}

// A plain file put where the output folder should be makes the very first save fail.
TEST_F(StillExtractorTest, AnOutputFolderThatIsAFileStopsAtTheFirstStillWithoutCountingIt)
{
    const QString notAFolder = m_dir.filePath("plain-file");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    // Both encoders must fail the same way. The outcome names the path of still 0, the count stays
    // 0 and no count is reported, and only one frame was read before the run ended.
    for (bool png : {true, false}) {
        FakeFrameSource source(frames(CV_8UC3, 5));
        RecordingSink sink;
        std::stop_source stop;
        ExtractionSettings s = settings("0", "1", png);
        s.outputFolder = notAFolder;
        const ExtractionOutcome outcome = StillExtractor(s, source, sink, stop.get_token()).run();
        EXPECT_EQ(outcome.end, End::WriteFailed);
        EXPECT_EQ(outcome.detail, stillPath(s, 0));
        EXPECT_EQ(outcome.count, 0);
        EXPECT_TRUE(sink.counts().empty());
        EXPECT_EQ(source.reads, 1);
    }
}

// Folders are never created by the extractor, so a nonexistent path is a write failure, like a
// file in the folder's place.
TEST_F(StillExtractorTest, AMissingOutputFolderFailsTheSameWay)
{
    FakeFrameSource source(frames(CV_8UC3, 5));
    RecordingSink sink;
    std::stop_source stop;
    ExtractionSettings s = settings();
    s.outputFolder = m_dir.filePath("no/such/folder");
    const ExtractionOutcome outcome = StillExtractor(s, source, sink, stop.get_token()).run();
    EXPECT_EQ(outcome.end, End::WriteFailed);
    EXPECT_EQ(outcome.count, 0);
}

// A still that cannot be written never costs an earlier file of its name, even one this run
// never opened: it is written beside it and renamed over it only when whole.
TEST_F(StillExtractorTest, AStillThatCannotBeWrittenLeavesAnEarlierFileOfItsNameAlone)
{
    using platform::testing::SaveStep;
    const QString earlier = m_out + "/s0.png";
    // Each step makes the save fail at a different point; the earlier file is restored and made
    // read-only before each case.
    for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::ShortFile}) {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("an earlier still");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

        // For as long as this object lives, saves fail at the given step.
        platform::testing::FailingSaves failing(step, 10);
        FakeFrameSource source(frames(CV_8UC3, 5));
        RecordingSink sink;
        std::stop_source stop;
        const ExtractionOutcome outcome = StillExtractor(settings("0", "1"), source, sink, stop.get_token()).run();
        EXPECT_EQ(outcome.end, End::WriteFailed) << int(step);
        EXPECT_EQ(outcome.detail, earlier);
        EXPECT_EQ(outcome.count, 0);
        EXPECT_EQ(headOf(earlier, 100), "an earlier still") << int(step);
        // Hidden files are listed too, so any leftover partial or temporary file would show up
        // beside s0.png.
        EXPECT_EQ(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList({"s0.png"})) << int(step);
        // Removing the read-only file lets the next case recreate it from scratch.
        QFile::remove(earlier);
    }
}

TEST_F(StillExtractorTest, AFullDiskKeepsTheEarlierStills)
{
    // Needs a small dedicated filesystem and is skipped when one cannot be mounted.
    platform::testing::SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString folder = QString::fromStdString(disk.path());
    QFile file(folder + "/s0.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an earlier still");
    file.close();
    // The disk is filled only after the earlier still exists, so the first new save runs out of
    // space.
    ASSERT_TRUE(disk.fill());

    FakeFrameSource source(frames(CV_8UC3, 5));
    RecordingSink sink;
    std::stop_source stop;
    ExtractionSettings s = settings("0", "1");
    s.outputFolder = folder;
    const ExtractionOutcome outcome = StillExtractor(s, source, sink, stop.get_token()).run();
    EXPECT_EQ(outcome.end, End::WriteFailed);
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(headOf(folder + "/s0.png", 100), "an earlier still");
    // Besides the filler file that took up the space, only the untouched earlier still remains: no
    // partial still is left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({".filler", "s0.png"}));
}

TEST_F(StillExtractorTest, FoldersAndPrefixesOutsideAsciiWork)
{
    // The folder name mixes Latin accents and CJK characters, and the prefix is accented, so paths
    // must survive conversion to the file system's encoding.
    const QString folder = m_dir.filePath("Bilder \u00e4\u00f6 \u65e5\u672c");
    ASSERT_TRUE(QDir().mkpath(folder));
    FakeFrameSource source(frames(CV_8UC3, 2));
    RecordingSink sink;
    std::stop_source stop;
    ExtractionSettings s = settings("0", "1", true, false, false, QString::fromUtf8("\u00e9t\u00e9_"));
    s.outputFolder = folder;
    EXPECT_EQ(StillExtractor(s, source, sink, stop.get_token()).run().count, 2);
    // Checks the second still (number 1), so the run did not stop after the first.
    EXPECT_TRUE(QFile::exists(folder + QString::fromUtf8("/\u00e9t\u00e9_1.png")));
}

TEST_F(StillExtractorTest, LibraryErrorsEndTheRunWithTheirText)
{
    // A two-channel frame cannot be turned grey; a source may also throw.
    FakeFrameSource twoChannels(frames(CV_8UC2, 5));
    FakeFrameSource throwing([](long long) -> cv::Mat { CV_Error(cv::Error::StsError, "device lost"); });
    // Both fakes are read through the FrameSource interface, as the extractor sees them.
    for (FrameSource* source : {static_cast<FrameSource*>(&twoChannels), static_cast<FrameSource*>(&throwing)}) {
        RecordingSink sink;
        std::stop_source stop;
        const ExtractionOutcome outcome =
            StillExtractor(settings("0", "1", true, /*grey=*/true), *source, sink, stop.get_token()).run();
        EXPECT_EQ(outcome.end, End::LibraryError);
        EXPECT_FALSE(outcome.detail.isEmpty());
        EXPECT_EQ(outcome.count, 0);
        ASSERT_EQ(sink.outcomes().size(), 1u);
        EXPECT_EQ(sink.outcomes()[0].end, End::LibraryError);
    }
    EXPECT_TRUE(stillsWritten().isEmpty());
}

TEST_F(StillExtractorTest, SourcesThatDoNotOpenEndAtTheFirstRead)
{
    // A named pipe is refused before anything would wait on it for a writer.
    platform::testing::NamedPipe pipe(m_dir.filePath("pipe.avi"));
    ASSERT_TRUE(pipe.made());
    // A missing file, a folder, a pipe, and a camera index with no camera behind it.
    for (const QString& text : {m_dir.filePath("missing.avi"), m_out, pipe.path(), QString("9")}) {
        SCOPED_TRACE(text.toStdString());
        ExtractionSettings s = settings("0", "50");
        s.source = text;
        RecordingSink sink;
        const ExtractionOutcome outcome = runOnVideo(s, sink);
        EXPECT_EQ(outcome.end, End::EndOfInput);
        EXPECT_EQ(outcome.count, 0);
    }
    EXPECT_TRUE(stillsWritten().isEmpty());
    EXPECT_FALSE(pipe.released()) << "the extraction waited on the pipe";
}

// The path is rewritten with backslashes to check that the source text still reaches the capture
// and opens a single image as one frame.
TEST_F(StillExtractorTest, APngSourceWithBackslashesGoesThroughTheCapture)
{
    const QString png = m_dir.filePath("one frame.png");
    ASSERT_TRUE(cv::imwrite(QFile::encodeName(png).toStdString(), solid(CV_8UC3, 90)));
    ExtractionSettings s = settings();
    s.source = QString(png).replace('/', '\\');
    RecordingSink sink;
    const ExtractionOutcome outcome = runOnVideo(s, sink);
    EXPECT_EQ(outcome.end, End::EndOfInput);
    EXPECT_EQ(outcome.count, 1);
    EXPECT_NEAR(meanLevel(m_out + "/s0.png"), 90, 1);
}

// runExtraction takes a factory instead of a source; the factory here checks the path it receives,
// counts calls and returns a source that never runs out.
TEST_F(StillExtractorTest, AWorkerRunsUntilStoppedAndJoinsOnDestruction)
{
    std::atomic<int> opened{0};
    const auto endless = [this, &opened](const detection::Source& source) {
        EXPECT_EQ(source.path, m_video.toStdString());
        ++opened;
        return std::make_unique<FakeFrameSource>(frames(CV_8UC3, LLONG_MAX));
    };
    RecordingSink sink;
    {
        platform::Worker worker;
        ASSERT_TRUE(worker.start([&](const platform::StopToken& stop) {
            runExtraction(settings("0", "1"), endless, sink, stop.stdToken());
        }));
        // Let it write a few stills, then stop it.
        ASSERT_TRUE(sink.waitForStills(3, platform::testing::scaled(platform::testing::kDefaultWait)));
        worker.stopAndJoin();
        EXPECT_FALSE(worker.running());
    }
    // One run opens its source exactly once.
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(sink.outcomes().size(), 1u);
    EXPECT_EQ(sink.outcomes()[0].end, End::Stopped);
    EXPECT_GE(sink.outcomes()[0].count, 3);

    // Destroying a running worker stops it and waits for it.
    RecordingSink second;
    {
        platform::Worker worker;
        ASSERT_TRUE(worker.start([&](const platform::StopToken& stop) {
            runExtraction(settings("0", "1"), endless, second, stop.stdToken());
        }));
    }
    ASSERT_EQ(second.outcomes().size(), 1u);
    EXPECT_EQ(second.outcomes()[0].end, End::Stopped);
}

// The factory can fail in two ways. A null source is treated as empty input. A thrown exception
// becomes LibraryError carrying the exception's message. Either way, the outcome is both returned
// and reported to the sink.
TEST_F(StillExtractorTest, ASourceThatCannotBeMadeEndsTheRun)
{
    RecordingSink none, failing;
    const ExtractionOutcome noSource = runExtraction(
        settings(), [](const detection::Source&) { return std::unique_ptr<FrameSource>(); }, none, {});
    const ExtractionOutcome thrown = runExtraction(
        settings(),
        [](const detection::Source&) -> std::unique_ptr<FrameSource> { throw std::runtime_error("no back end"); },
        failing, {});
    ASSERT_EQ(none.outcomes().size(), 1u);
    EXPECT_EQ(none.outcomes()[0].end, End::EndOfInput);
    EXPECT_EQ(noSource.end, End::EndOfInput);
    ASSERT_EQ(failing.outcomes().size(), 1u);
    EXPECT_EQ(failing.outcomes()[0].end, End::LibraryError);
    EXPECT_EQ(failing.outcomes()[0].detail, "no back end");
    EXPECT_EQ(thrown.detail, "no back end");
}

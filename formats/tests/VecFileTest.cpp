/*
 * Tests for the sample-file reader, the format helpers and the sample-file writer. A fixture
 * script runs once per suite and fills a temporary folder with `.vec` files and matching `.expect`
 * files, which the reader tests compare against. The writer tests check that the target appears
 * only on commit, and that a failed or abandoned write keeps the earlier file and leaves no
 * temporary behind. They also check that folders, pipes and device nodes in the target's place are
 * refused. FailingSaves makes one chosen save step fail, so commit errors can be tested without a
 * real disk fault.
 */
#include "formats/VecFile.h"
#include "formats/testing/VecTestSupport.h"
#include "platform/testing/FailingSaves.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace vectortools;
using namespace vectortools::testing;

namespace {

// Turns a Qt path into the local 8-bit file name encoding, since the reader and writer take
// `std::string` paths.
std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are included so that a leftover temporary file with a dot name would still
    // show. Sorting by name makes the comparison with a QStringList independent of directory
    // order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

class ReaderFixtures : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test shares the same fixture files. A failing script
    // stops the suite and prints the script's output.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const auto result = runFixtureScript({"fixtures", s_dir->path()});
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder and every fixture in it.
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const char* name) { return s_dir->filePath(name); }

    // Every image the reader hands on, in file order.
    static std::vector<cv::Mat> readAll(const char* name, VecReader& reader)
    {
        // EXPECT rather than ASSERT, because this helper returns a value. A failed open still
        // returns the images read, normally none.
        EXPECT_TRUE(reader.open(local(path(name) + QString(".vec"))));
        std::vector<cv::Mat> images;
        // The clone gives each stored image its own pixels, independent of what the reader does
        // with its buffer on the next call.
        while (reader.next())
            images.push_back(reader.image().clone());
        return images;
    }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* ReaderFixtures::s_dir = nullptr;

} // namespace

// The expected images come from each fixture's `.expect` file. This loop checks that the reader
// matches them in count, order, CV_8UC1 type and pixels.
TEST_F(ReaderFixtures, ShowsEveryWholeRecordInOrderWhateverTheCountSays)
{
    const char* names[] = {"header_only_count0", "header_only_count9", "three_576", "count_smaller",
                           "count_larger", "count_negative", "vecsize_800", "vecsize_1", "low_bytes",
                           "last_cut_short"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        VecReader reader;
        const auto shown = readAll(name, reader);
        const auto expected = readExpectedImages(path(name) + ".expect");
        // ASSERT, so that the indexing into `expected` below stays in range.
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(shown[i].type(), CV_8UC1);
            EXPECT_TRUE(sameImage(shown[i], expected[i]));
        }
    }
}

TEST_F(ReaderFixtures, KnownShapesAndLowBytes)
{
    VecReader reader;
    auto images = readAll("three_576", reader);
    ASSERT_EQ(images.size(), 3u);
    // A vecsize of 576 gives a side of 24 because 24 * 24 = 576.
    EXPECT_EQ(images[0].size(), cv::Size(24, 24));

    images = readAll("vecsize_800", reader);
    ASSERT_EQ(images.size(), 2u);
    // A vecsize of 800 gives a side of 28 because 28 * 28 = 784 <= 800 < 29 * 29 = 841.
    EXPECT_EQ(images[0].size(), cv::Size(28, 28));

    images = readAll("low_bytes", reader);
    ASSERT_EQ(images.size(), 1u);
    // Pixels are the low bytes of the stored 16-bit values; for example, 44 is what the value 300
    // gives (300 - 256).
    const cv::Mat expected = (cv::Mat_<uchar>(3, 3) << 255, 255, 0, 255, 44, 0, 1, 0, 255);
    EXPECT_TRUE(sameImage(images[0], expected));
}

// Each damaged header still opens, but gives no whole record. No value buffer is reserved
// (capacity 0) and no image is made.
TEST_F(ReaderFixtures, DamagedHeadersGiveNoSampleAndAllocateNothing)
{
    const char* names[] = {"empty", "eleven_bytes", "vecsize_0", "vecsize_negative", "vecsize_huge",
                           "record_too_big", "header_only_count9"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        VecReader reader;
        ASSERT_TRUE(reader.open(local(path(name) + ".vec")));
        EXPECT_EQ(reader.wholeRecords(), 0);
        EXPECT_FALSE(reader.next());
        EXPECT_EQ(reader.values().capacity(), 0u);
        EXPECT_TRUE(reader.image().empty());
    }
    VecReader reader;
    ASSERT_TRUE(reader.open(local(path("vecsize_huge.vec"))));
    // The largest int32 vecsize gives a side of 46340: 46340^2 = 2147395600 fits, while 46341^2 =
    // 2147488281 is larger than 2147483647.
    EXPECT_EQ(reader.header().vecsize, 2147483647);
    EXPECT_EQ(reader.side(), 46340);
}

TEST_F(ReaderFixtures, MissingFileOrFolderDoesNotOpen)
{
    VecReader reader;
    EXPECT_FALSE(reader.open(local(path("no such file.vec"))));
    // A folder path does not open as a sample file.
    EXPECT_FALSE(reader.open(local(s_dir->path())));
    // After failed opens, next() yields nothing.
    EXPECT_FALSE(reader.next());
}

TEST(VecReaderOpen, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    QTemporaryDir dir;
    const std::string pipe = local(dir.filePath("samples.vec"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    VecReader reader;
    // A FIFO with no writer must be refused at once, by both the reader and the lower-level
    // opener.
    EXPECT_FALSE(reader.open(pipe)); // a blocking open would never return here
    EXPECT_EQ(openVecForReading(pipe), nullptr);
}

TEST(VecFormat, SideAndHeaderBytes)
{
    // The side is the integer square root of the vecsize: 575 gives 23 because 24 * 24 = 576 is
    // too big. Zero and negative sizes give 0.
    EXPECT_EQ(sampleSide(576), 24);
    EXPECT_EQ(sampleSide(575), 23);
    EXPECT_EQ(sampleSide(1), 1);
    EXPECT_EQ(sampleSide(0), 0);
    EXPECT_EQ(sampleSide(-9), 0);
    // A record is 1 leading byte plus 2 bytes per value: 2 * 2147483647 + 1 = 4294967295. That
    // only fits in 64 bits.
    EXPECT_EQ(recordBytes(2147483647), 4294967295LL);

    // The fields are chosen so the byte order shows. The first two are 32-bit little-endian (-2
    // becomes FE FF FF FF), the last two are 16-bit little-endian (258 becomes 02 01). Decoding
    // the bytes must give back the same header.
    const VecFileHeader header{-2, 0x01020304, -1, 258};
    unsigned char bytes[12];
    encodeVecHeader(header, bytes);
    const unsigned char expected[12] = {0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0xFF, 0xFF, 2, 1};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 12));
    EXPECT_EQ(decodeVecHeader(bytes), header);
}

TEST(VecFormat, RectangularSampleImageUsesLowBytesInRowsOfWidth)
{
    const std::int16_t values[6] = {1, 2, 300, -1, 256, 5};
    // Width 3 and height 2 fill rows of 3. Each pixel is a low byte: 300 gives 44, -1 gives 255
    // and 256 gives 0.
    const cv::Mat image = SampleToImage(values, 3, 2);
    const cv::Mat expected = (cv::Mat_<uchar>(2, 3) << 1, 2, 44, 255, 0, 5);
    EXPECT_TRUE(sameImage(image, expected));
}

TEST(VecFileWriter, WritesWhatTheIndependentCheckerAccepts)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.vec");
    VecFileWriter writer;
    // The vecsize is 6, matching the 3 x 2 samples written below.
    ASSERT_TRUE(writer.open(local(target), 6));
    // Region (2, 1) and (0, 4) of the checker's test image, 3 x 2.
    for (const auto& [x, y] : {std::pair{2, 1}, std::pair{0, 4}}) {
        cv::Mat grey(2, 3, CV_8UC1);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                grey.at<uchar>(r, c) = static_cast<uchar>((3 * (x + c) + 7 * (y + r)) & 0xFF);
        ASSERT_TRUE(writer.writeSample(grey));
    }
    const std::int16_t values[6] = {0, 255, 1, 2, 3, 4};
    // A raw 16-bit sample is stored value for value; its values come back below as the reader's
    // last record.
    ASSERT_TRUE(writer.writeSample(values));
    EXPECT_EQ(writer.count(), 3);
    EXPECT_FALSE(QFile::exists(target)) << "the target appears only on commit";
    ASSERT_TRUE(writer.commit()) << writer.error();

    const auto check = runFixtureScript({"check", target, "--vecsize", "6", "--count", "3", "--formula",
                                         "0:2:1:3:2", "--formula", "1:0:4:3:2"});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    // Only the target remains, so the writer's temporary was renamed or removed.
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"out.vec"});

    VecReader reader;
    ASSERT_TRUE(reader.open(local(target)));
    // Count 3 and vecsize 6, with the last two header fields written as zero.
    EXPECT_EQ(reader.header(), (VecFileHeader{3, 6, 0, 0}));
    int read = 0;
    while (reader.next())
        ++read;
    EXPECT_EQ(read, 3);
    EXPECT_EQ(reader.values(), std::vector<std::int16_t>(values, values + 6));
}

TEST(VecFileWriter, UncommittedOrFailedWriteLeavesEarlierFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("keep.vec");
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier bytes");
    }
    {
        VecFileWriter writer;
        ASSERT_TRUE(writer.open(local(target), 4));
        const std::int16_t values[4] = {1, 2, 3, 4};
        ASSERT_TRUE(writer.writeSample(values));
        // The earlier file plus the writer's temporary, so the temporary lives in the target's
        // folder.
        EXPECT_EQ(entriesOf(dir.path()).size(), 2);
        // A sample of the wrong size fails the writer and drops its temporary file.
        EXPECT_FALSE(writer.writeSample(cv::Mat(3, 3, CV_8UC1, cv::Scalar(1))));
        // Once failed, the writer cannot commit.
        EXPECT_FALSE(writer.commit());
    }
    {
        VecFileWriter writer;
        // The writer is destroyed without commit, which must drop its temporary and leave the
        // earlier file alone.
        ASSERT_TRUE(writer.open(local(target), 4));
    }
    EXPECT_EQ(fileBytes(target), "earlier bytes");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"keep.vec"});
}

TEST(VecFileWriter, FolderInTheTargetsPlaceOrMissingFolderIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.vec"));
    VecFileWriter writer;
    EXPECT_FALSE(writer.open(local(dir.filePath("taken.vec")), 4));
    EXPECT_FALSE(writer.open(local(dir.filePath("missing/out.vec")), 4));
    EXPECT_FALSE(writer.error().empty());
    // A vecsize of 0 is refused as well. None of the three refusals creates a file.
    EXPECT_FALSE(writer.open(local(dir.filePath("zero.vec")), 0));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"taken.vec"});
}

// A link is followed and its target replaced (the link stays); a pipe or a device node in the
// target's place is refused and left as it was, never replaced by a regular file.
TEST(VecFileWriter, LinkIsFollowedAndWhatIsNoRegularFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    {
        QFile earlier(dir.filePath("real/samples.vec"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("stale");
    }
    // The link's relative target is resolved against the link's own folder.
    ASSERT_TRUE(QFile::link("real/samples.vec", dir.filePath("link.vec")));
    const std::int16_t value = 7;
    VecFileWriter writer;
    ASSERT_TRUE(writer.open(local(dir.filePath("link.vec")), 1));
    ASSERT_TRUE(writer.writeSample(&value));
    ASSERT_TRUE(writer.commit()) << writer.error();
    EXPECT_TRUE(QFileInfo(dir.filePath("link.vec")).isSymLink());
    // A 12-byte header plus one record of 1 + 2 * 1 bytes.
    EXPECT_EQ(fileBytes(dir.filePath("real/samples.vec")).size(), 12u + 3u);

    ASSERT_EQ(::mkfifo(local(dir.filePath("pipe.vec")).c_str(), 0600), 0);
    QStringList refused{dir.filePath("pipe.vec")};
    // A device node of the test's own (root only), never a real one.
    if (::geteuid() == 0 && ::mknod(local(dir.filePath("null.vec")).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        refused << dir.filePath("null.vec");
    for (const QString& target : refused) {
        EXPECT_FALSE(writer.open(local(target), 1)) << target.toStdString();
        EXPECT_EQ(writer.error(), "it is not a regular file");
        // The refused entry must not have been replaced by a regular file.
        EXPECT_FALSE(QFileInfo(target).isFile()) << target.toStdString();
    }
}

TEST(VecFileWriter, CommitThatCannotReachTheDiskKeepsTheEarlierFile)
{
    using platform::testing::SaveStep;
    QTemporaryDir dir;
    const QString target = dir.filePath("keep.vec");
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier bytes");
    }
    for (const SaveStep step : {SaveStep::Flush, SaveStep::Sync, SaveStep::ShortFile}) {
        // While this object lives, saves fail at the given step. Each step must leave the earlier
        // bytes and no temporary.
        platform::testing::FailingSaves failing(step);
        VecFileWriter writer;
        ASSERT_TRUE(writer.open(local(target), 4));
        const std::int16_t values[4] = {1, 2, 3, 4};
        ASSERT_TRUE(writer.writeSample(values));
        EXPECT_FALSE(writer.commit()) << int(step);
        EXPECT_FALSE(writer.error().empty());
        EXPECT_EQ(fileBytes(target), "earlier bytes") << int(step);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"keep.vec"});
    }
}

TEST(VecFileWriter, CommitOverAFolderCreatedMeanwhileFailsAndCleansUp)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("late.vec");
    VecFileWriter writer;
    ASSERT_TRUE(writer.open(local(target), 1));
    const std::int16_t value = 7;
    ASSERT_TRUE(writer.writeSample(&value));
    ASSERT_TRUE(QDir(dir.path()).mkdir("late.vec"));
    // The copy only makes the folder non-empty; any existing file would do.
    ASSERT_TRUE(QFile::copy(VORANDEL_VEC_FIXTURE_SCRIPT, target + "/inside"));
    EXPECT_FALSE(writer.commit());
    // The failed commit removed its temporary and left the folder and its content untouched.
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"late.vec"});
    EXPECT_EQ(entriesOf(target), QStringList{"inside"});
}

TEST(VecFileWriter, RawRecordBlocksAreCopiedWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("raw.vec");
    VecFileWriter writer;
    ASSERT_TRUE(writer.open(local(target), 2));
    // Two records of vecsize 2, each 1 + 2 * 2 = 5 bytes. The leading bytes, such as 9, are copied
    // as they are.
    const unsigned char two[10] = {9, 1, 0, 2, 0, 0, 3, 0, 4, 0};
    ASSERT_TRUE(writer.writeRecords(two, 10));
    EXPECT_EQ(writer.count(), 2);
    ASSERT_TRUE(writer.commit());
    const std::string bytes = fileBytes(target);
    // 12 header bytes plus the 10 record bytes.
    ASSERT_EQ(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(12), std::string(reinterpret_cast<const char*>(two), 10));
    // The header's count is written from the records counted, 2.
    EXPECT_EQ(bytes[0], 2);

    VecFileWriter partial;
    ASSERT_TRUE(partial.open(local(dir.filePath("partial.vec")), 2));
    // Seven bytes are not a whole number of 5-byte records, so the block is refused and no target
    // is created.
    EXPECT_FALSE(partial.writeRecords(two, 7));
    EXPECT_FALSE(QFile::exists(dir.filePath("partial.vec")));
}

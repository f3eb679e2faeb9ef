// Recordings: names, same-second names in any container, the list of codes and bad folders.
#include "detection/Recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace detection;

namespace {

const QDateTime kAt(QDate(2026, 12, 13), QTime(15, 16, 17));

struct ReadBack {
    int frames = 0;
    cv::Size size;
    int fourcc = 0;
};
ReadBack readBack(const QString& path)
{
    ReadBack facts;
    cv::VideoCapture capture(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG);
    if (!capture.isOpened())
        return facts;
    facts.fourcc = int(capture.get(cv::CAP_PROP_FOURCC));
    cv::Mat frame;
    while (capture.read(frame)) {
        facts.size = frame.size();
        ++facts.frames;
    }
    return facts;
}

// Writes `count` frames and closes the recording.
void writeFrames(Recording& recording, cv::Size size, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(recording.write(cv::Mat(size, CV_8UC3, cv::Scalar(20 * i, 100, 200))));
    recording.close();
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QStringList files() const
    {
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir m_folder;
};

} // namespace

TEST(RecordingName, FolderNameStampAndExtension)
{
    EXPECT_EQ(timeStampedPath("D:/rec", "faces", ".avi", kAt), "D:/rec/faces 2026-12-13 15-16-17.avi");
    EXPECT_EQ(timeStampedPath("/data/Vorandel", "street", ".mov", kAt), "/data/Vorandel/street 2026-12-13 15-16-17.mov");
    // An empty name leaves the stamp's blank at the front of the file name.
    EXPECT_EQ(timeStampedPath("/rec", "", ".mov", kAt), "/rec/ 2026-12-13 15-16-17.mov");
}

TEST(RecordingName, SameNameReservedTwiceGetsANumberBeforeTheExtension)
{
    const struct {
        const char* wanted;
        const char* second;
        const char* third;
    } cases[] = {
        {"/nowhere/faces 2026-12-13 15-16-17.avi", "/nowhere/faces 2026-12-13 15-16-17 (2).avi",
         "/nowhere/faces 2026-12-13 15-16-17 (3).avi"},
        {"/nowhere/street 2026-12-13 15-16-17.mov", "/nowhere/street 2026-12-13 15-16-17 (2).mov",
         "/nowhere/street 2026-12-13 15-16-17 (3).mov"},
        {"/nowhere/clip.tar.mkv", "/nowhere/clip.tar (2).mkv", "/nowhere/clip.tar (3).mkv"},
        // No extension in the file name, though the folder has a dot.
        {"/no.where/take", "/no.where/take (2)", "/no.where/take (3)"},
        {"/nowhere/.mov", "/nowhere/.mov (2)", "/nowhere/.mov (3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        const QString first = reserveRecordingPath(c.wanted);
        const QString second = reserveRecordingPath(c.wanted);
        const QString third = reserveRecordingPath(c.wanted);
        EXPECT_EQ(first, c.wanted);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(third, c.third);
        releaseRecordingPath(second);
        EXPECT_EQ(reserveRecordingPath(c.wanted), c.second); // a released name is free again
        for (const QString& p : {first, second, third})
            releaseRecordingPath(p);
    }
}

TEST(RecordingName, ARecordingThatDoesNotOpenNamesItsFolder)
{
    EXPECT_EQ(cannotRecordText("/x/rec"), "No can do! Cannot record to /x/rec.");
}

TEST_F(RecorderTest, TwoRecordingsInTheSameSecondAreTwoFilesInEitherContainer)
{
    for (const char* extension : {".avi", ".mov"}) {
        SCOPED_TRACE(extension);
        const QString wanted = timeStampedPath(m_folder.path(), "faces", extension, kAt);
        auto small = openRecording(wanted, {320, 240}, 25);
        auto large = openRecording(wanted, {640, 480}, 25);
        ASSERT_TRUE(small && large);
        EXPECT_EQ(small->path(), wanted);
        EXPECT_EQ(QFileInfo(large->path()).fileName(),
                  QStringLiteral("faces 2026-12-13 15-16-17 (2)") + QString::fromLatin1(extension));
        writeFrames(*small, {320, 240}, 3);
        writeFrames(*large, {640, 480}, 2);
        // The closed files keep their names taken.
        auto third = openRecording(wanted, {320, 240}, 25);
        ASSERT_TRUE(third);
        EXPECT_EQ(QFileInfo(third->path()).fileName(),
                  QStringLiteral("faces 2026-12-13 15-16-17 (3)") + QString::fromLatin1(extension));
        third->close();

        const ReadBack a = readBack(small->path()), b = readBack(large->path());
        EXPECT_EQ(a.frames, 3);
        EXPECT_EQ(a.size, cv::Size(320, 240));
        EXPECT_EQ(b.frames, 2);
        EXPECT_EQ(b.size, cv::Size(640, 480));
    }
}

TEST_F(RecorderTest, TheProgramsOwnCodeFirstThenMjpg)
{
    const struct {
        const char* name;
        std::vector<int> codes;
        int expected;
    } cases[] = {
        {"mjpg.avi", {kMjpg}, kMjpg},
        {"default.avi", {}, kMjpg},
        {"mpeg4.avi", {fourcc('F', 'M', 'P', '4')}, fourcc('F', 'M', 'P', '4')},
        // A code no encoder takes falls back to MJPG in the same container.
        {"unknown.avi", {fourcc('X', 'X', 'X', 'X')}, kMjpg},
        {"unknown.mov", {fourcc('X', 'X', 'X', 'X'), fourcc('Y', 'Y', 'Y', 'Y')}, kMjpg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recording = openRecording(path(c.name), {320, 240}, 30, c.codes);
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->fourcc(), c.expected);
        writeFrames(*recording, {320, 240}, 2);
        const ReadBack back = readBack(recording->path());
        EXPECT_EQ(back.frames, 2);
        if (QFileInfo(recording->path()).suffix() == "avi") { // the AVI header keeps the code as written
            EXPECT_EQ(back.fourcc, c.expected);
        }
        EXPECT_EQ(back.fourcc, recording->tag()); // the file holds the tag the writer was handed
    }
}

namespace {

struct TagCase {
    const char* name;
    const char* file;
    int code;
    int tag;
};

class ContainerTags : public ::testing::TestWithParam<TagCase> {};

} // namespace

// The writer is handed the container's own tag for the code's codec, which it takes without a
// word (AZPR, MJPG in a .mov would each print two lines on standard error).
TEST_P(ContainerTags, TheTagTheContainerFilesTheCodecUnder)
{
    EXPECT_EQ(containerTag(QString::fromLatin1(GetParam().file), GetParam().code), GetParam().tag);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContainerTags,
    ::testing::Values(TagCase{"MjpgInMov", "/r/faces 2026-12-13 15-16-17.mov", kMjpg, fourcc('j', 'p', 'e', 'g')},
                      TagCase{"AzprInMov", "/r/faces.mov", fourcc('A', 'Z', 'P', 'R'), fourcc('r', 'p', 'z', 'a')},
                      TagCase{"MjpgInUpperCaseMov", "/r/FACES.MOV", kMjpg, fourcc('j', 'p', 'e', 'g')},
                      TagCase{"MjpgInAvi", "/r/faces.avi", kMjpg, kMjpg},
                      TagCase{"AzprInAvi", "/r/faces.avi", fourcc('A', 'Z', 'P', 'R'), fourcc('a', 'z', 'p', 'r')},
                      TagCase{"Mpeg4InAvi", "/r/faces.avi", fourcc('F', 'M', 'P', '4'), fourcc('F', 'M', 'P', '4')},
                      TagCase{"OtherCodeInMov", "/r/faces.mov", fourcc('X', 'X', 'X', 'X'), fourcc('X', 'X', 'X', 'X')},
                      // Only the file name's extension counts, not a folder's.
                      TagCase{"MovFolderNoExtension", "/r/clips.mov/faces", kMjpg, kMjpg},
                      TagCase{"MovFolderAviFile", "/r/clips.mov/faces.avi", kMjpg, kMjpg}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// Handed the container's tag, the writer makes the very file it makes from the program's code
// after its own fallback: the same codec, size, rate and frames, byte for byte.
TEST_F(RecorderTest, TheContainersTagMakesTheSameFileAsTheCode)
{
    const auto write = [&](const QString& name, int code) {
        cv::VideoWriter writer(QFile::encodeName(path(name)).toStdString(), cv::CAP_FFMPEG, code, 30., {640, 480});
        EXPECT_TRUE(writer.isOpened());
        for (int i = 0; i < 3; ++i)
            writer.write(cv::Mat(480, 640, CV_8UC3, cv::Scalar(40 * i, 100, 200)));
        writer.release();
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray fromCode = write("code.mov", kMjpg);
    const QByteArray fromTag = write("tag.mov", containerTag(path("tag.mov"), kMjpg));
    ASSERT_FALSE(fromCode.isEmpty());
    EXPECT_EQ(fromTag, fromCode);

    auto recording = openRecording(path("nimbrel.mov"), {640, 480}, 30, {fourcc('A', 'Z', 'P', 'R'), kMjpg});
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->fourcc(), kMjpg); // AZPR does not open with Debian's FFmpeg
    EXPECT_EQ(recording->tag(), fourcc('j', 'p', 'e', 'g'));
    writeFrames(*recording, {640, 480}, 3);
    const ReadBack back = readBack(recording->path());
    EXPECT_EQ(back.frames, 3);
    EXPECT_EQ(back.size, cv::Size(640, 480));
    EXPECT_EQ(back.fourcc, fourcc('j', 'p', 'e', 'g'));
}

TEST_F(RecorderTest, NoWriterLeavesNoFileAndFreesTheName)
{
    QFile blocker(path("file-not-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString wanted[] = {
        path("missing/faces.avi"),
        path("file-not-folder/faces.avi"),
        path("file-not-folder/faces.mov"),
    };
    for (const QString& w : wanted) {
        SCOPED_TRACE(w.toStdString());
        EXPECT_EQ(openRecording(w, {320, 240}, 25, {fourcc('F', 'M', 'P', '4')}), nullptr);
        EXPECT_EQ(reserveRecordingPath(w), w); // the failed attempt holds no name
        releaseRecordingPath(w);
    }
    // A size no encoder takes fails in a good folder too, without a zero-byte file.
    EXPECT_EQ(openRecording(path("empty.avi"), {0, 0}, 25), nullptr);
    EXPECT_EQ(files(), QStringList{"file-not-folder"});
}

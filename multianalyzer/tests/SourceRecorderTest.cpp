// Nimbrel's recorder: file names, the folder, a real writer and a folder that cannot be made.
#include "multianalyzer/core/SourceRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A fixed start time keeps the expected file names exact.
const QDateTime kStart(QDate(2024, 5, 1), QTime(10, 20, 30));

// Points APPDATA somewhere else for one test and back afterwards.
class AppDataAt {
public:
    // The current value is saved on construction and restored on destruction, so the change stays
    // within one test's scope.
    explicit AppDataAt(const QString& folder) : m_previous(qgetenv("APPDATA"))
    {
        qputenv("APPDATA", folder.toLocal8Bit());
    }
    ~AppDataAt() { qputenv("APPDATA", m_previous); }

private:
    QByteArray m_previous;
};

struct NameCase {
    const char* name;
    const char* source;
    const char* file;
};

class RecordingNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordingNames, FollowTheSourceAndTheStartTime)
{
    EXPECT_EQ(nimbrel::recordingFileName(QString::fromUtf8(GetParam().source), kStart), QString::fromUtf8(GetParam().file));
}

// The stem is taken after the last slash or backslash and ends before the first dot, or, as the
// query case shows, before the "=" in a URL. The camera "0", "abcd" and "/c/a.b" give an empty
// stem, so those names begin with a space.
INSTANTIATE_TEST_SUITE_P(
    Sources, RecordingNames,
    ::testing::Values(NameCase{"UnixPath", "/clips/street.avi", "street 2024-05-01 10-20-30.mov"},
                      NameCase{"WindowsPath", "C:\\clips\\street.avi", "street 2024-05-01 10-20-30.mov"},
                      NameCase{"Camera", "0", " 2024-05-01 10-20-30.mov"},
                      NameCase{"ShortName", "/c/a.b", " 2024-05-01 10-20-30.mov"},
                      NameCase{"FourCharacters", "abcd", " 2024-05-01 10-20-30.mov"},
                      NameCase{"NoFolder", "clip.mpg", "clip 2024-05-01 10-20-30.mov"},
                      NameCase{"Url", "rtsp://h/cam1.sdp", "cam1 2024-05-01 10-20-30.mov"},
                      NameCase{"UrlWithQuery", "http://h/live?x=1:2", "live?x 2024-05-01 10-20-30.mov"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

cv::Mat bandedFrame()
{
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
    // A red band over the top 40 rows of a dark frame lets the read-back tell whether the frame
    // was flipped.
    cv::rectangle(frame, cv::Rect(0, 0, 640, 40), cv::Scalar(0, 0, 255), cv::FILLED);
    return frame;
}

struct WriterCase {
    const char* name;
    double fps;
    double readBackFps;
};

class RecorderWrites : public ::testing::TestWithParam<WriterCase> {};

TEST_P(RecorderWrites, TenFramesReadBackTheRightWayUp)
{
    QTemporaryDir appData;
    AppDataAt at(appData.path());
    nimbrel::SourceRecorder recorder = nimbrel::CreateRecorder("/clips/street.avi", GetParam().fps, kStart);
    ASSERT_TRUE(recorder.opened());
    EXPECT_EQ(recorder.folder, appData.path() + "/Vorandel");
    EXPECT_EQ(recorder.path, appData.path() + "/Vorandel/street 2024-05-01 10-20-30.mov");
    // The writer is expected to use MJPG.
    EXPECT_EQ(recorder.fourcc(), detection::kMjpg) << "AZPR does not open with Debian's FFmpeg";
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(recorder.recording->write(bandedFrame()));
    // Resetting the pointer closes the writer, so the file is complete before it is read back.
    recorder.recording.reset();

    cv::VideoCapture capture(recorder.path.toStdString(), cv::CAP_FFMPEG);
    ASSERT_TRUE(capture.isOpened());
    // MJPEG under QuickTime's own tag for it, which the writer takes without a word.
    EXPECT_EQ(int(capture.get(cv::CAP_PROP_FOURCC)), detection::fourcc('j', 'p', 'e', 'g'));
    // A rate of zero or NaN is replaced, and the file then reports 30 frames per second.
    EXPECT_DOUBLE_EQ(capture.get(cv::CAP_PROP_FPS), GetParam().readBackFps);
    int frames = 0;
    cv::Mat frame;
    while (capture.read(frame)) {
        ++frames;
        ASSERT_EQ(frame.size(), cv::Size(640, 480));
        // Row 10 lies in the band and must be red, with channel 2 high and channel 1 low in BGR.
        // Row 470 must not be red, which would fail if the image came back upside down.
        const cv::Vec3b top = frame.at<cv::Vec3b>(10, 320);
        const cv::Vec3b bottom = frame.at<cv::Vec3b>(470, 320);
        EXPECT_GT(top[2], 200);
        EXPECT_LT(top[1], 60);
        EXPECT_LT(bottom[2], 80);
    }
    EXPECT_EQ(frames, 10);
}

INSTANTIATE_TEST_SUITE_P(Rates, RecorderWrites,
                         ::testing::Values(WriterCase{"TwentyFive", 25.0, 25.0}, WriterCase{"Zero", 0.0, 30.0},
                                           WriterCase{"NotANumber", std::nan(""), 30.0}),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST(SourceRecorder, ASecondRunInTheSameSecondGetsItsOwnFile)
{
    QTemporaryDir appData;
    AppDataAt at(appData.path());
    nimbrel::SourceRecorder first = nimbrel::CreateRecorder("/clips/street.avi", 25, kStart);
    ASSERT_TRUE(first.opened());
    first.recording.reset(); // closed: the file is on disk
    // A Windows-style path with the same stem and the same start time finds the first file already
    // there, so " (2)" is added.
    nimbrel::SourceRecorder second = nimbrel::CreateRecorder("C:\\clips\\street.avi", 25, kStart);
    ASSERT_TRUE(second.opened());
    EXPECT_EQ(QFileInfo(second.path).fileName(), "street 2024-05-01 10-20-30 (2).mov");
}

TEST(SourceRecorder, MakesTheDataFolderWhenItIsMissing)
{
    QTemporaryDir root;
    const QString appData = root.filePath("not/yet/there");
    AppDataAt at(appData);
    // Missing parent folders are created too, and the camera source "0" gives the empty stem.
    nimbrel::SourceRecorder recorder = nimbrel::CreateRecorder("0", 30, kStart);
    ASSERT_TRUE(recorder.opened());
    EXPECT_TRUE(QFileInfo(appData + "/Vorandel").isDir());
    EXPECT_EQ(recorder.path, appData + "/Vorandel/ 2024-05-01 10-20-30.mov");
}

TEST(SourceRecorder, AFileWhereTheFolderShouldBeIsReportedAndWritesNothing)
{
    QTemporaryDir appData;
    // A plain file with the data folder's name stops the folder from being created.
    QFile blocker(appData.filePath("Vorandel"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppDataAt at(appData.path());

    nimbrel::SourceRecorder recorder = nimbrel::CreateRecorder("/clips/street.avi", 25, kStart);
    EXPECT_FALSE(recorder.opened());
    // fourcc() is 0 when no writer opened.
    EXPECT_EQ(recorder.fourcc(), 0);
    EXPECT_EQ(recorder.folder, appData.path() + "/Vorandel");
    EXPECT_EQ(QFileInfo(appData.filePath("Vorandel")).size(), 0) << "the blocking file is untouched";
    EXPECT_EQ(QDir(appData.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Vorandel"});
    // Nothing was written at the root either, with or without the data folder's name.
    EXPECT_FALSE(QFileInfo::exists("/street 2024-05-01 10-20-30.mov"));
    EXPECT_FALSE(QFileInfo::exists("/Vorandel/street 2024-05-01 10-20-30.mov"));
}

TEST(SourceRecorder, ANameTheFileSystemRefusesIsReportedAndLeavesNoFile)
{
    QTemporaryDir appData;
    AppDataAt at(appData.path());
    // A file name part of 300 characters: longer than any Linux file system takes.
    nimbrel::SourceRecorder recorder = nimbrel::CreateRecorder("/clips/" + QString(300, u'x') + ".avi", 25, kStart);
    // The data folder is still created but holds nothing after the failed open.
    EXPECT_FALSE(recorder.opened());
    EXPECT_EQ(recorder.folder, appData.path() + "/Vorandel");
    EXPECT_TRUE(QDir(recorder.folder).isEmpty());
}

} // namespace

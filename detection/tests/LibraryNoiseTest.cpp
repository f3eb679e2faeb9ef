// The captures and recordings that detection opens are quiet by themselves: no program has to
// remember to silence OpenCV's log and FFmpeg's own messages.
#include "detection/FrameSource.h"
#include "detection/Recorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Everything written to the process's standard error while `work` runs.
template <class Work>
QByteArray standardErrorOf(const QString& file, Work work)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* sink = std::fopen(QFile::encodeName(file).constData(), "w");
    if (saved < 0 || !sink)
        return "cannot capture standard error";
    ::dup2(::fileno(sink), STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(sink);
    QFile written(file);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("cannot read it back");
}

} // namespace

// What `work` writes to the console: nothing silences the libraries beforehand, as at a
// program's start (ctest runs each case in a process of its own).
template <class Work>
void expectSilence(Work work)
{
    for (const char* setting : {"OPENCV_LOG_LEVEL", "OPENCV_FFMPEG_LOGLEVEL", "OPENCV_FFMPEG_DEBUG"})
        if (std::getenv(setting))
            GTEST_SKIP() << setting << " is set: the messages were asked for";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray said = standardErrorOf(folder.filePath("stderr.txt"), [&] { work(folder); });
    EXPECT_FALSE(said.contains("[ WARN")) << said.toStdString();
    EXPECT_FALSE(said.contains("[ERROR")) << said.toStdString();
    EXPECT_FALSE(said.contains(" @ 0x")) << said.toStdString(); // FFmpeg's "[codec @ 0x...]"
    EXPECT_FALSE(said.contains("OpenCV: FFMPEG:")) << said.toStdString(); // the writer's own lines
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();
}

// Left to themselves, OpenCV's back ends warn in turn about a source none of them opens ...
TEST(LibraryNoise, ACaptureThatDoesNotOpenSaysNothing)
{
    expectSilence([](const QTemporaryDir& folder) {
        detection::CaptureFrameSource missing(detection::parseSource(folder.filePath("missing.avi")));
        EXPECT_FALSE(missing.opened());
    });
}

// ... and FFmpeg complains about a codec that cannot take the frames.
TEST(LibraryNoise, ARecordingWhoseCodeIsRefusedSaysNothing)
{
    expectSilence([](const QTemporaryDir& folder) {
        auto recording = detection::openRecording(folder.filePath("clip.mov"), {320, 240}, 25,
                                                  {detection::fourcc('A', 'Z', 'P', 'R')});
        EXPECT_TRUE(recording);
    });
}

// OpenCV's writer says so itself when a code is not the container's own tag (AZPR and MJPG in
// a .mov, as Nimbrel records at every Start), past every setting.
TEST(LibraryNoise, RecordingsInEveryContainerTheSuiteWritesSayNothing)
{
    expectSilence([](const QTemporaryDir& folder) {
        const int azpr = detection::fourcc('A', 'Z', 'P', 'R');
        for (const char* name : {"nimbrel.mov", "oskarda.avi", "CAPITALS.MOV"}) {
            auto fallback = detection::openRecording(folder.filePath(name), {640, 480}, 30, {azpr, detection::kMjpg});
            ASSERT_TRUE(fallback) << name;
            EXPECT_TRUE(fallback->write(cv::Mat(480, 640, CV_8UC3, cv::Scalar(10, 20, 30))));
        }
        auto mjpg = detection::openRecording(folder.filePath("monitor.avi"), {320, 240}, 25);
        ASSERT_TRUE(mjpg);
        EXPECT_TRUE(mjpg->write(cv::Mat(240, 320, CV_8UC3, cv::Scalar(10, 20, 30))));
    });
}

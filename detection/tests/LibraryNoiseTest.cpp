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

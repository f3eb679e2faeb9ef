// Once silenced, OpenCV's log and FFmpeg's own messages stay off the console.
#include "detection/FrameSource.h"
#include "detection/LibraryNoise.h"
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

TEST(LibraryNoise, MissingSourcesAndRefusedCodesSayNothing)
{
    for (const char* setting : {"OPENCV_LOG_LEVEL", "OPENCV_FFMPEG_LOGLEVEL", "OPENCV_FFMPEG_DEBUG"})
        if (std::getenv(setting))
            GTEST_SKIP() << setting << " is set: the messages were asked for";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray said = standardErrorOf(folder.filePath("stderr.txt"), [&] {
        detection::silenceLibraryNoise();
        // Without the silencer: warnings of the back ends tried in turn ...
        detection::CaptureFrameSource missing(detection::parseSource(folder.filePath("missing.avi")));
        EXPECT_FALSE(missing.opened());
        // ... and FFmpeg's complaint about a codec that cannot take the frames.
        auto recording = detection::openRecording(folder.filePath("clip.mov"), {320, 240}, 25,
                                                  {detection::fourcc('A', 'Z', 'P', 'R')});
        EXPECT_TRUE(recording);
    });
    EXPECT_FALSE(said.contains("[ WARN")) << said.toStdString();
    EXPECT_FALSE(said.contains("[ERROR")) << said.toStdString();
    EXPECT_FALSE(said.contains(" @ 0x")) << said.toStdString(); // FFmpeg's "[codec @ 0x...]"
}

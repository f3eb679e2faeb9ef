#pragma once
// Recordings of the detecting programs: video files named with the suite's time stamp,
// written through OpenCV's FFmpeg back end.
#include <QDateTime>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace detection {

// A four-character code, as cv::VideoWriter::fourcc makes it.
constexpr int fourcc(char a, char b, char c, char d)
{
    return int(unsigned(std::uint8_t(a)) | unsigned(std::uint8_t(b)) << 8 | unsigned(std::uint8_t(c)) << 16
               | unsigned(std::uint8_t(d)) << 24);
}
inline constexpr int kMjpg = fourcc('M', 'J', 'P', 'G');

// The tag under which the container of `path` (by its extension, in any case) files the codec
// of `code`: QuickTime's own tag for the suite's codes in a .mov ('jpeg' for MJPG, 'rpza' for
// AZPR), the lower-case one for AZPR in an .avi, else `code` itself. The writer is handed this
// tag: it makes the same file as from `code`, but OpenCV prints two lines on standard error
// (which no setting silences) for a code that is not the container's own.
int containerTag(const QString& path, int code);

// "<folder>/<name><time stamp><extension>", the stamp " YYYY-MM-DD HH-MM-SS" of `openedAt`.
QString timeStampedPath(const QString& folder, const QString& name, const QString& extension,
                        const QDateTime& openedAt);

// The first of "<base><ext>", "<base> (2)<ext>", "<base> (3)<ext>", ... that is neither on
// disk nor held by an open recording of this process, whatever the extension (the part of
// the file name from its last "."); it stays reserved until released.
QString reserveRecordingPath(const QString& wantedPath);
void releaseRecordingPath(const QString& path);

// One open recording. Closing (or destroying) it completes the file and frees its name.
class Recording {
public:
    Recording(cv::VideoWriter writer, QString path, int fourcc, int tag);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Writes one BGR frame of the recording's size; false on an OpenCV error.
    bool write(const cv::Mat& bgr);
    void close();
    const QString& path() const { return m_path; }
    // The program's four-character code the writer opened with ...
    int fourcc() const { return m_fourcc; }
    // ... and the tag it was handed for it (containerTag).
    int tag() const { return m_tag; }

private:
    cv::VideoWriter m_writer;
    QString m_path;
    int m_fourcc = 0;
    int m_tag = 0;
    bool m_open = true;
};

// Opens a recording of colour frames of `size` at `framesPerSecond` under the first free name
// for `wantedPath` (see reserveRecordingPath). The codes are tried in order, MJPG after them
// (it opens in every container the suite writes), each under its container's tag (containerTag).
// Null when no writer opened (a missing folder, a file where the folder should be); no file is
// left behind then.
std::unique_ptr<Recording> openRecording(const QString& wantedPath, cv::Size size, int framesPerSecond,
                                         const std::vector<int>& fourccs = {kMjpg});

// What the operator is told when a recording does not open: "No can do! Cannot record to
// <folder>."
QString cannotRecordText(const QString& folder);

} // namespace detection

#pragma once
// Oskarda's recordings: one MJPG .avi per view and switch-on, named after the cascade and
// the time it opened.
#include <QDateTime>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <memory>

namespace oskarda {

// "<folder>/<cascade name> YYYY-MM-DD HH-MM-SS.avi" (the cascade name as the caption cuts it).
QString recordingFileName(const QString& recordFolder, const QString& cascadePath, const QDateTime& openedAt);

// The first of "<base>.avi", "<base> (2).avi", "<base> (3).avi", ... that is neither on disk
// nor held by an open recording of this process; it stays reserved until released.
QString reserveRecordingPath(const QString& wantedPath);
void releaseRecordingPath(const QString& path);

// One open recording. Closing (or destroying) it completes the file and frees its name.
class Recording {
public:
    Recording(cv::VideoWriter writer, QString path);
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Writes one BGR frame; false on an OpenCV error.
    bool write(const cv::Mat& bgr);
    void close();
    const QString& path() const { return m_path; }

private:
    cv::VideoWriter m_writer;
    QString m_path;
    bool m_open = true;
};

// Opens a recording of `size` at `framesPerSecond` in `recordFolder`, through OpenCV's FFmpeg
// back end with fourcc MJPG and colour frames. Null when the writer did not open (a missing
// folder, a file where the folder should be); no file is left behind then.
std::unique_ptr<Recording> CreateRecorder(const QString& recordFolder, const QString& cascadePath, cv::Size size,
                                          int framesPerSecond, const QDateTime& openedAt = QDateTime::currentDateTime());

} // namespace oskarda

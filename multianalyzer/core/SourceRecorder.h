#pragma once
// Nimbrel's recording of what its window shows: one .mov per run in the product data folder,
// named after the source and the time the run started.
#include "detection/Recorder.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace nimbrel {

// The code tried first; MJPG follows it where FFmpeg cannot write it.
inline constexpr int kAzpr = detection::fourcc('A', 'Z', 'P', 'R');
inline constexpr int kRecordingWidth = 640;
inline constexpr int kRecordingHeight = 480;

// "<source name><time stamp>.mov": the source text after its last "/" or "\" without its last
// four characters (nothing when that part has four or fewer), then " YYYY-MM-DD HH-MM-SS".
QString recordingFileName(const QString& sourceText, const QDateTime& startedAt);

struct SourceRecorder {
    std::unique_ptr<detection::Recording> recording; // null when no writer opened
    QString folder;                                   // where the recording was to go
    QString path;                                     // the file written, or the one tried
    int framesWritten = 0;

    bool opened() const { return recording != nullptr; }
    // The four-character code the writer opened with; 0 when none opened.
    int fourcc() const { return recording ? recording->fourcc() : 0; }
    // Writes one BGR frame; false on an OpenCV error (or when no writer opened).
    bool write(const cv::Mat& bgr);
    // Completes the file. The recording opens at every Start, so a run with the recorder off
    // would leave a file without frames behind: such a file is removed. Safe to call again.
    void close();
};

// Opens the run's recording in the product data folder: 640 x 480 colour frames, declared at
// detection::recordingFrameRate(framesPerSecond) (30 for 0, negative or not a number; at most
// 240). A name taken in the same second gets " (2)", " (3)", ... before ".mov". A folder that
// cannot be made fails the open (nothing is written at the root) and leaves no file.
SourceRecorder CreateRecorder(const QString& sourceText, double framesPerSecond,
                              const QDateTime& startedAt = QDateTime::currentDateTime());

} // namespace nimbrel

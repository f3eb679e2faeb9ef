#pragma once
// Oskarda's recordings: one MJPG .avi per view and switch-on, named after the cascade and
// the time it opened.
#include "detection/Recorder.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace oskarda {

// "<folder>/<cascade name> YYYY-MM-DD HH-MM-SS.avi" (the cascade name as the caption cuts it).
QString recordingFileName(const QString& recordFolder, const QString& cascadePath, const QDateTime& openedAt);

// Opens a recording of `size` at `framesPerSecond` in `recordFolder` with fourcc MJPG; a name
// taken in the same second gets " (2)", " (3)", ... Null when the writer did not open (a
// missing folder, a file where the folder should be); no file is left behind then.
std::unique_ptr<detection::Recording> CreateRecorder(const QString& recordFolder, const QString& cascadePath,
                                                     cv::Size size, int framesPerSecond,
                                                     const QDateTime& openedAt = QDateTime::currentDateTime());

} // namespace oskarda

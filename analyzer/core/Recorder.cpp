/*
 * Names and opens a view's recording. The name joins the record folder, the cascade's name as the
 * caption cuts it, and the opening time with ".avi", and the file opens at that path with the MJPG
 * fourcc.
 */
#include "analyzer/core/Recorder.h"

#include "detection/Marking.h"

namespace oskarda {

QString recordingFileName(const QString& recordFolder, const QString& cascadePath, const QDateTime& openedAt)
{
    return detection::timeStampedPath(recordFolder, detection::cascadeName(cascadePath), QStringLiteral(".avi"),
                                      openedAt);
}

std::unique_ptr<detection::Recording> CreateRecorder(const QString& recordFolder, const QString& cascadePath,
                                                     cv::Size size, int framesPerSecond, const QDateTime& openedAt)
{
    // Passing a time that is already taken gives the name its suffix; the tests show " (2)" and
    // then " (3)" for one second.
    return detection::openRecording(recordingFileName(recordFolder, cascadePath, openedAt), size, framesPerSecond,
                                    {detection::kMjpg});
}

} // namespace oskarda

#include "multianalyzer/core/SourceRecorder.h"

#include "detection/Marking.h"
#include "detection/SourceRule.h"
#include "platform/Paths.h"
#include "platform/TimeStamp.h"

#include <QFile>

namespace nimbrel {

QString recordingFileName(const QString& sourceText, const QDateTime& startedAt)
{
    // The cut the caption makes of a cascade path: after the last "/" or "\", so no source
    // text, a URL included, leads out of the folder.
    return detection::cascadeName(sourceText) + platform::fileTimeStamp(startedAt) + QStringLiteral(".mov");
}

SourceRecorder CreateRecorder(const QString& sourceText, double framesPerSecond, const QDateTime& startedAt)
{
    SourceRecorder recorder;
    recorder.folder = platform::productDataFolderForFiles();
    const QString wanted = recorder.folder + u'/' + recordingFileName(sourceText, startedAt);
    recorder.recording =
        detection::openRecording(wanted, cv::Size(kRecordingWidth, kRecordingHeight),
                                 detection::recordingFrameRate(framesPerSecond), {kAzpr, detection::kMjpg});
    recorder.path = recorder.recording ? recorder.recording->path() : wanted;
    return recorder;
}

bool SourceRecorder::write(const cv::Mat& bgr)
{
    if (!recording || !recording->write(bgr))
        return false;
    ++framesWritten;
    return true;
}

void SourceRecorder::close()
{
    if (!recording)
        return;
    const QString written = recording->path();
    recording.reset(); // completes the file and frees its name
    if (framesWritten == 0)
        QFile::remove(written);
}

} // namespace nimbrel

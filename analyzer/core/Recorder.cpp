#include "analyzer/core/Recorder.h"

#include "detection/DetectionRules.h"
#include "platform/TimeStamp.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>

namespace oskarda {
namespace {

std::mutex g_namesLock;
std::set<QString>& namesInUse()
{
    static std::set<QString> names;
    return names;
}

} // namespace

QString recordingFileName(const QString& recordFolder, const QString& cascadePath, const QDateTime& openedAt)
{
    return recordFolder + QLatin1Char('/') + detection::cascadeName(cascadePath) + platform::fileTimeStamp(openedAt)
           + QLatin1String(".avi");
}

QString reserveRecordingPath(const QString& wantedPath)
{
    QString base = wantedPath;
    QString extension;
    if (base.endsWith(QLatin1String(".avi"))) {
        base.chop(4);
        extension = QStringLiteral(".avi");
    }
    std::lock_guard lock(g_namesLock);
    QString candidate = wantedPath;
    for (int n = 2; namesInUse().count(candidate) || QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral(" (%1)").arg(n) + extension;
    namesInUse().insert(candidate);
    return candidate;
}

void releaseRecordingPath(const QString& path)
{
    std::lock_guard lock(g_namesLock);
    namesInUse().erase(path);
}

Recording::Recording(cv::VideoWriter writer, QString path) : m_writer(std::move(writer)), m_path(std::move(path)) {}

Recording::~Recording() { close(); }

bool Recording::write(const cv::Mat& bgr)
{
    try {
        m_writer.write(bgr);
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}

void Recording::close()
{
    if (!m_open)
        return;
    m_open = false;
    try {
        m_writer.release();
    } catch (const cv::Exception&) {
    }
    releaseRecordingPath(m_path);
}

std::unique_ptr<Recording> CreateRecorder(const QString& recordFolder, const QString& cascadePath, cv::Size size,
                                          int framesPerSecond, const QDateTime& openedAt)
{
    const QString path = reserveRecordingPath(recordingFileName(recordFolder, cascadePath, openedAt));
    cv::VideoWriter writer;
    bool opened = false;
    try {
        opened = writer.open(path.toStdString(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                             static_cast<double>(framesPerSecond), size, true);
    } catch (const cv::Exception&) {
        opened = false;
    }
    if (!opened) {
        try {
            writer.release();
        } catch (const cv::Exception&) {
        }
        // Nothing half-open stays behind under the name.
        if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0)
            QFile::remove(path);
        releaseRecordingPath(path);
        return nullptr;
    }
    return std::make_unique<Recording>(std::move(writer), path);
}

} // namespace oskarda

/*
 * Gives each recording a file name that no open recording of the process and no file on disk
 * holds, under one process-wide lock, then opens an OpenCV FFmpeg writer on it, trying each code
 * in turn under its container's tag. A Recording owns the opened writer and its reserved name, and
 * close() releases both once. When no code opens, any empty file left by a failed attempt is
 * removed and the name is released.
 */
#include "detection/Recorder.h"

#include "detection/LibraryNoise.h"
#include "platform/Paths.h"
#include "platform/TimeStamp.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>

namespace detection {
namespace {

// Guards every use of namesInUse(); the set itself is built on first use.
std::mutex g_namesLock;
std::set<QString>& namesInUse()
{
    static std::set<QString> names;
    return names;
}

// Where the extension of the path's file name begins; its size when it has none.
qsizetype extensionStart(const QString& path)
{
    // nameStart is where the file name begins, so a dot in a folder or at the start of the name
    // does not count: "out/run.avi" gives 7, while "v1.2/run" and "out/.avi" give the path's size.
    const qsizetype nameStart = path.size() - platform::fileNameOf(path).size();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > nameStart ? dot : path.size();
}

void releaseWriter(cv::VideoWriter& writer)
{
    try {
        writer.release();
    } catch (const cv::Exception&) {
    }
}

// A writer that did not open may still have made the file.
void removeIfEmpty(const QString& path)
{
    const QFileInfo file(path);
    // Only an empty regular file is removed, so a file that holds data stays.
    if (file.isFile() && file.size() == 0)
        QFile::remove(path);
}

struct ContainerTag {
    const char* extension;
    int code;
    int tag;
};

// The tags OpenCV's FFmpeg writer would fall back to itself, after printing that the code
// does not suit the container.
constexpr ContainerTag kContainerTags[] = {
    {".mov", kMjpg, fourcc('j', 'p', 'e', 'g')},
    {".mov", fourcc('A', 'Z', 'P', 'R'), fourcc('r', 'p', 'z', 'a')},
    {".avi", fourcc('A', 'Z', 'P', 'R'), fourcc('a', 'z', 'p', 'r')},
};

} // namespace

int containerTag(const QString& path, int code)
{
    // For example "clip.MOV" with MJPG gives 'jpeg', while "clip.mp4" finds no entry and keeps the
    // code.
    const QString extension = path.mid(extensionStart(path));
    for (const ContainerTag& entry : kContainerTags)
        if (entry.code == code && extension.compare(QLatin1String(entry.extension), Qt::CaseInsensitive) == 0)
            return entry.tag;
    return code;
}

QString timeStampedPath(const QString& folder, const QString& name, const QString& extension,
                        const QDateTime& openedAt)
{
    return folder + QLatin1Char('/') + name + platform::fileTimeStamp(openedAt) + extension;
}

QString reserveRecordingPath(const QString& wantedPath)
{
    const qsizetype cut = extensionStart(wantedPath);
    const QString base = wantedPath.left(cut);
    const QString extension = wantedPath.mid(cut);
    std::lock_guard lock(g_namesLock);
    QString candidate = wantedPath;
    // Holding the lock from the check to the insert keeps two threads from taking one name; with
    // "run.avi" taken, "run (2).avi" is tried, then "run (3).avi".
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

Recording::Recording(cv::VideoWriter writer, QString path, int fourcc, int tag)
    : m_writer(std::move(writer)), m_path(std::move(path)), m_fourcc(fourcc), m_tag(tag)
{
}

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
    // Makes a second close, or the destructor after close, do nothing, so the name is released
    // once.
    if (!m_open)
        return;
    m_open = false;
    releaseWriter(m_writer);
    releaseRecordingPath(m_path);
}

std::unique_ptr<Recording> openRecording(const QString& wantedPath, cv::Size size, int framesPerSecond,
                                         const std::vector<int>& fourccs)
{
    silenceLibraryNoise();
    std::vector<int> codes = fourccs;
    // MJPG is added unless it is already last: {} becomes {MJPG}, and {AZPR} becomes {AZPR, MJPG}.
    if (codes.empty() || codes.back() != kMjpg)
        codes.push_back(kMjpg);

    // Every attempt below writes to this one reserved name.
    const QString path = reserveRecordingPath(wantedPath);
    const std::string name = QFile::encodeName(path).toStdString();
    for (const int code : codes) {
        const int tag = containerTag(path, code);
        cv::VideoWriter writer;
        bool opened = false;
        try {
            opened = writer.open(name, cv::CAP_FFMPEG, tag, double(framesPerSecond), size, true);
        } catch (const cv::Exception&) {
            opened = false;
        }
        if (opened)
            return std::make_unique<Recording>(std::move(writer), path, code, tag);
        // Each failed code clears its writer and any empty file before the next code tries the
        // same path.
        releaseWriter(writer);
        removeIfEmpty(path);
    }
    releaseRecordingPath(path);
    return nullptr;
}

QString cannotRecordText(const QString& folder)
{
    return QStringLiteral("No can do! Cannot record to %1.").arg(folder);
}

} // namespace detection

// Source rule: from the operator's text to an open capture, a still and a frame rate.
#include "detection/DetectionRules.h"

#include "platform/CNumbers.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cmath>

#include <sys/stat.h>

namespace detection {

Source parseConnectionString(const QString& connectionString)
{
    Source source;
    QString path = connectionString;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    source.path = path.toStdString(); // UTF-8, whole: a path the system refuses simply does not open
    return source;
}

Source parseSource(const QString& sourceText)
{
    if (sourceText.size() == 1) {
        Source camera;
        camera.isCamera = true;
        camera.cameraIndex = platform::toIntLikeC(sourceText);
        return camera;
    }
    Source source = parseConnectionString(sourceText);
    // Compared on the last four characters; a shorter text is compared whole.
    source.isStill = sourceText.endsWith(QLatin1String(".png"), Qt::CaseSensitive);
    return source;
}

int recordingFrameRate(double capturedFps)
{
    constexpr int kFallback = 30;
    constexpr int kCeiling = 240;
    // OpenCV's writer refuses 0, negative and NaN rates, and casting NaN is undefined:
    // decide in the double domain before truncating.
    if (!std::isfinite(capturedFps))
        return kFallback;
    const double truncated = std::trunc(capturedFps);
    if (truncated <= 0.0)
        return kFallback;
    if (truncated > kCeiling)
        return kCeiling;
    return static_cast<int>(truncated);
}

int recordingFrameRate(cv::VideoCapture& capture)
{
    try {
        return recordingFrameRate(capture.get(cv::CAP_PROP_FPS));
    } catch (const cv::Exception&) {
        return recordingFrameRate(0.0);
    }
}

bool isUrl(const Source& source) { return !source.isCamera && source.path.find("://") != std::string::npos; }

SourceFile::SourceFile(Kind kind, int fd, std::string captureName)
    : m_kind(kind), m_fd(fd), m_captureName(std::move(captureName))
{
}

SourceFile::~SourceFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<const SourceFile> SourceFile::of(const Source& source)
{
    const auto made = [](Kind kind, int fd, std::string name) {
        return std::shared_ptr<const SourceFile>(new SourceFile(kind, fd, std::move(name)));
    };
    if (source.isCamera)
        return made(Kind::Text, -1, {});
    if (isUrl(source))
        return made(Kind::Text, -1, source.path);
    const int fd = platform::openRegularFileOrDevice(source.path);
    if (fd < 0) {
        // Nothing by that name here: the text may still mean something to the capture (a
        // pattern of numbered stills, a pipeline), and what it opens is OpenCV's business.
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
            return made(Kind::Text, -1, source.path);
        return made(Kind::Refused, -1, {});
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    return made(regular ? Kind::Regular : Kind::Device, fd, platform::descriptorPath(fd));
}

namespace {

Outcome decodeStill(int fd, const std::string& shownPath, cv::Mat& image)
{
    image.release();
    try {
        // Through the descriptor's name: the file checked, whatever its own name means now.
        // IMREAD_COLOR: every PNG (grey, alpha, 16-bit) becomes 8-bit BGR, which is what the
        // views and the detector take.
        image = cv::imread(platform::descriptorPath(fd), cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        image.release();
        return Outcome::failure(e.what());
    }
    if (image.empty() || image.type() != CV_8UC3) {
        image.release();
        return Outcome::failure("the still image cannot be read: " + shownPath);
    }
    return Outcome::success();
}

Outcome stillIsNoRegularFile(const std::string& shownPath, cv::Mat& image)
{
    image.release();
    return Outcome::failure("the still image is no regular file that can be read: " + shownPath);
}

} // namespace

Outcome loadStill(const std::string& utf8Path, cv::Mat& image)
{
    const platform::FileDescriptor fd(platform::openRegularFile(utf8Path));
    if (!fd.valid())
        return stillIsNoRegularFile(utf8Path, image);
    return decodeStill(fd.get(), utf8Path, image);
}

Outcome loadStill(const Source& source, cv::Mat& image)
{
    if (!source.file)
        return loadStill(source.path, image);
    if (source.file->kind() != SourceFile::Kind::Regular)
        return stillIsNoRegularFile(source.path, image);
    return decodeStill(source.file->descriptor(), source.path, image);
}

} // namespace detection

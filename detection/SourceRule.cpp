// Source rule: from the operator's text to an open capture, a still and a frame rate.
#include "detection/SourceRule.h"

#include "formats/ImageFile.h"
#include "platform/CNumbers.h"
#include "platform/RegularFile.h"

#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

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

Outcome stillAsRead(cv::Mat read, const std::string& shownPath, cv::Mat& image)
{
    image.release();
    // IMREAD_COLOR: every PNG (grey, alpha, 16-bit) becomes 8-bit BGR, which is what the views
    // and the detector take.
    if (read.empty() || read.type() != CV_8UC3)
        return Outcome::failure("the still image cannot be read: " + shownPath);
    image = std::move(read);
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
    return stillAsRead(imagefile::readImageFile(utf8Path, cv::IMREAD_COLOR), utf8Path, image);
}

Outcome loadStill(const Source& source, cv::Mat& image)
{
    if (!source.file)
        return loadStill(source.path, image);
    if (source.file->kind() != SourceFile::Kind::Regular)
        return stillIsNoRegularFile(source.path, image);
    // Through the descriptor that was looked at, whatever the name means by now.
    return stillAsRead(imagefile::readImageDescriptor(source.file->descriptor(), cv::IMREAD_COLOR), source.path,
                       image);
}

} // namespace detection

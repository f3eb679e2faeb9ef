#include "formats/ImageFile.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace imagefile {
namespace {

// Every byte of the open file from its start, whatever its offset (a descriptor may be read
// more than once); false on a read error.
bool readAll(int fd, std::vector<uchar>& bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    constexpr std::size_t kChunk = 1 << 16;
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kChunk);
        const ssize_t got = ::pread(fd, bytes.data() + used, kChunk, static_cast<off_t>(used));
        if (got < 0 && errno == EINTR) {
            bytes.resize(used);
            continue;
        }
        bytes.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got <= 0)
            return got == 0;
    }
}

} // namespace

cv::Mat readImageFile(const std::string& path, int flags)
{
    const platform::FileDescriptor file(platform::openRegularFile(path));
    return file.valid() ? readImageDescriptor(file.get(), flags) : cv::Mat();
}

cv::Mat readImageDescriptor(int fd, int flags)
{
    // Decoded from the bytes of the very file that was checked: imread would look the name up
    // again. imdecode applies the same codecs and orientation rules as imread.
    std::vector<uchar> bytes;
    if (!readAll(fd, bytes) || bytes.empty())
        return {};
    try {
        return cv::imdecode(bytes, flags);
    } catch (const cv::Exception&) {
        return {};
    }
}

} // namespace imagefile

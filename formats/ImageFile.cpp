#include "formats/ImageFile.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <opencv2/imgcodecs.hpp>

namespace imagefile {

cv::Mat readImageFile(const std::string& path, int flags)
{
    const platform::FileDescriptor file(platform::openRegularFile(path));
    return file.valid() ? readImageDescriptor(file.get(), flags) : cv::Mat();
}

cv::Mat readImageDescriptor(int fd, int flags)
{
    try {
        // imread takes only names: the descriptor's own reaches the file that was checked.
        return cv::imread(platform::descriptorPath(fd), flags);
    } catch (const cv::Exception&) {
        return {};
    }
}

} // namespace imagefile

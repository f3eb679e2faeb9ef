#pragma once
// Reading an image that a list, a folder or a source names. Only a regular file is read, and
// through the descriptor that was checked, so a named pipe, a device or a folder in an image's
// place is refused at once instead of holding the reader for good, and nothing put in the
// file's place after the check is read. Plain C++ on OpenCV's image codecs.
#include <opencv2/core.hpp>

#include <string>

namespace imagefile {

// The image at `path` (native encoding) as cv::imread(path, flags) gives it; empty when it is
// no regular file or cannot be read as an image. No OpenCV exception leaves it; running out of
// memory still throws std::bad_alloc. Safe from several threads at once.
cv::Mat readImageFile(const std::string& path, int flags);

// The same for a regular file already open on `fd`.
cv::Mat readImageDescriptor(int fd, int flags);

} // namespace imagefile

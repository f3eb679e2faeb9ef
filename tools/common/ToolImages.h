#pragma once
// Reading an image that a list names. The name comes from outside: it may be a named pipe,
// which OpenCV's imread would open and wait on for ever, or a device it would read without
// end. Only a regular file is read (platform::openRegularFile, which never blocks), and the
// image is decoded from the bytes of that very file, not from a second look-up of the name.
#include <opencv2/core.hpp>

#include <string>

namespace toolcommon {

// The image as cv::imread(path, flags) gives it; empty when the path is not a regular file,
// cannot be read or holds no image OpenCV decodes. Never throws OpenCV's exceptions; running
// out of memory still throws std::bad_alloc. Safe from several threads at once.
cv::Mat readImageFile(const std::string& path, int flags);

} // namespace toolcommon

#include "detection/LibraryNoise.h"

#include <opencv2/core/utils/logger.hpp>

#include <cstdarg>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace detection {
namespace {

void dropFfmpegMessage(void*, int, const char*, va_list) {}

} // namespace

void silenceLibraryNoise()
{
    // Once, and before the first capture or writer: the later callers wait here until it is done.
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        if (!std::getenv("OPENCV_LOG_LEVEL"))
            cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        if (std::getenv("OPENCV_FFMPEG_LOGLEVEL") || std::getenv("OPENCV_FFMPEG_DEBUG"))
            return;
        // FFmpeg's messages go nowhere. OpenCV sets FFmpeg's level when its back end starts but
        // leaves the message callback alone unless those settings ask for its own; the
        // environment is not touched, as workers may be reading it.
        av_log_set_callback(dropFfmpegMessage);
    });
}

} // namespace detection

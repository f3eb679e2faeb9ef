#include "detection/LibraryNoise.h"

#include <opencv2/core/utils/logger.hpp>

#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

namespace detection {

void silenceLibraryNoise()
{
    if (!std::getenv("OPENCV_LOG_LEVEL"))
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    if (std::getenv("OPENCV_FFMPEG_LOGLEVEL") || std::getenv("OPENCV_FFMPEG_DEBUG"))
        return;
    // OpenCV sets FFmpeg's level when its back end first starts, from this value; FFmpeg's own
    // level covers a back end that has started already.
    ::setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0); // AV_LOG_QUIET
    av_log_set_level(AV_LOG_QUIET);
}

} // namespace detection

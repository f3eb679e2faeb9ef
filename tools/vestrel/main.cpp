// Brix Vestrel: see tools/vestrel/Vestrel.h. Creates no Qt application and sets no locale.
#include "tools/common/ToolOptions.h"
#include "tools/vestrel/Vestrel.h"

#include <opencv2/core/utils/logger.hpp>

#include <new>

int main(int argc, char** argv)
{
    // OpenCV's own warnings (an unreadable image) would come out between our lines without
    // CR LF; the tool reports those rows itself.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    toolcommon::ToolOutput out;
    try {
        return vestrel::run(toolcommon::ToolOptions::argumentsOf(argc, argv), out);
    } catch (const std::bad_alloc&) {
        // The .vec writer drops its temporary file as the stack unwinds; an earlier file stays.
        out.error("Out of memory.");
        return toolcommon::kExitFailure;
    }
}

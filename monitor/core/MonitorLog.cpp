/*
 * Made once, on first use; its debug messages are off by default.
 */
#include "monitor/core/MonitorLog.h"

namespace monitor {

const QLoggingCategory& monitorLog()
{
    static const QLoggingCategory category("vorandel.Monitor", QtWarningMsg);
    return category;
}

} // namespace monitor

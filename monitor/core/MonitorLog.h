#pragma once
// The monitor's debug traces (off unless enabled with "vorandel.Monitor.debug=true"). No trace
// ever holds a connection string: they often carry a user name and password.
#include <QLoggingCategory>

namespace monitor {
const QLoggingCategory& monitorLog();
} // namespace monitor

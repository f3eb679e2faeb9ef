#pragma once
// The time stamp of generated file names (training logs, recordings).
#include <QDateTime>
#include <QString>

namespace platform {

// " %Y-%m-%d %H-%M-%S" of the given local time, with its leading blank: " 2026-12-13 15-16-17".
QString fileTimeStamp(const QDateTime& localTime);

} // namespace platform

#include "platform/TimeStamp.h"

namespace platform {

QString fileTimeStamp(const QDateTime& localTime)
{
    // Numeric fields only, so the result never depends on the locale.
    return QLatin1Char(' ') + localTime.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

} // namespace platform

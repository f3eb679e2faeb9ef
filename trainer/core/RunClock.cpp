/*
 * Formats a run's length in seconds as days and clock time.
 */
#include "trainer/core/RunClock.h"

namespace trainer {

QString formatRunSpan(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    // Negative spans show as zero; 90061 seconds give 1 day and a rest of 3661, so "01 01:01:01".
    return QString::asprintf("0%lld %02lld:%02lld:%02lld", static_cast<long long>(days),
                             static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                             static_cast<long long>(rest % 60));
}

} // namespace trainer

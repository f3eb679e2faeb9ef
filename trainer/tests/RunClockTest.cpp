/*
 * Checks that formatRunSpan writes a day count and then hh:mm:ss, across the day rollover, and
 * shows a negative span as zero.
 */
#include "trainer/core/RunClock.h"

#include <gtest/gtest.h>

TEST(RunClock, DaysThenTimeOfDay)
{
    // For example, 3723 seconds is 1 hour, 2 minutes and 3 seconds.
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "00 00:00:00"},
        {3723, "00 01:02:03"},
        {86399, "00 23:59:59"},
        {86400, "01 00:00:00"},
        {10 * 86400, "010 00:00:00"}, // the leading zero is fixed text, not a width
        {10 * 86400 + 61, "010 00:01:01"},
        {-5, "00 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trainer::formatRunSpan(c.seconds), QString(c.text)) << c.seconds;
}

/*
 * Checks scanCInteger against a table. Starting at offset from, it skips C blanks and one sign,
 * then reads decimal digits. It reports whether a number was found, whether it overflowed long
 * long, the value, and the index just past the digits.
 */
#include "platform/CScan.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform;

TEST(CScan, ReadsAnIntegerTheWayTheCRuntimeDoes)
{
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    // With "a.png,  2 10", a scan from 7 stops at 9, and a scan from 9 reads 10 and stops at 12,
    // so each end can feed the next from. When nothing is found, end stays at from. On overflow
    // the value saturates, but end still passes every digit: the 20-digit negative row ends at 21,
    // before the x.
    const struct {
        const char* text;
        std::size_t from;
        bool found;
        bool overflow;
        long long value;
        std::size_t end;
    } table[] = {
        {"12ab", 0, true, false, 12, 2},
        {" \t\r\n\v\f-7 8", 0, true, false, -7, 8},
        {"+15", 0, true, false, 15, 3},
        {"x", 0, false, false, 0, 0},
        {"  ", 0, false, false, 0, 0},
        {"-", 0, false, false, 0, 0},
        {"- 3", 0, false, false, 0, 0}, // a sign takes no blank after it
        {"a.png,  2 10", 7, true, false, 2, 9},
        {"a.png,  2 10", 9, true, false, 10, 12},
        {"a.png,  2 10", 12, false, false, 0, 12},
        {"9223372036854775807", 0, true, false, kMax, 19},
        {"-9223372036854775808", 0, true, false, kMin, 20},
        {"9223372036854775808", 0, true, true, kMax, 19},
        {"-99999999999999999999x", 0, true, true, kMin, 21},
    };
    for (const auto& row : table) {
        const CIntegerScan scan = scanCInteger(row.text, row.from);
        EXPECT_EQ(scan.found, row.found) << row.text << " from " << row.from;
        EXPECT_EQ(scan.overflow, row.overflow) << row.text << " from " << row.from;
        EXPECT_EQ(scan.value, row.value) << row.text << " from " << row.from;
        EXPECT_EQ(scan.end, row.end) << row.text << " from " << row.from;
    }
}

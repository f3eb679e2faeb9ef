/*
 * Implements the C runtime's integer scan. skipCBlanksAndSign moves past the blanks and at most
 * one sign, and scanCInteger builds on it to read decimal digits into a long long, holding at the
 * limit on overflow.
 */
#include "platform/CScan.h"

#include <limits>

namespace platform {

bool isCBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

CSignedStart skipCBlanksAndSign(std::string_view text, std::size_t from)
{
    CSignedStart start;
    std::size_t i = from;
    while (i < text.size() && isCBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        start.negative = text[i] == '-';
        ++i;
    }
    start.at = i;
    return start;
}

CIntegerScan scanCInteger(std::string_view text, std::size_t from)
{
    CIntegerScan scan;
    scan.end = from;
    const CSignedStart start = skipCBlanksAndSign(text, from);
    const bool negative = start.negative;
    std::size_t i = start.at;
    // Counted as a negative number, so that the smallest long long fits too.
    long long value = 0;
    constexpr long long lowest = std::numeric_limits<long long>::min();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        scan.found = true;
        const int digit = text[i] - '0';
        // A digit is taken only while value * 10 - digit stays at or above lowest. For example,
        // (lowest + 8) / 10 truncates to -922337203685477580, and that value with digit 8 gives
        // exactly the smallest long long. After an overflow, later digits are still consumed, but
        // value no longer changes.
        if (value < (lowest + digit) / 10)
            scan.overflow = true;
        else
            value = value * 10 - digit;
    }
    // Without digits, end stays at from, so blanks or a sign alone consume nothing.
    if (!scan.found)
        return scan;
    scan.end = i;
    if (!negative && value == lowest)
        scan.overflow = true; // one past the largest positive value
    if (scan.overflow)
        scan.value = negative ? lowest : std::numeric_limits<long long>::max();
    else
        scan.value = negative ? value : -value;
    return scan;
}

} // namespace platform

#pragma once
// The integer scan of the C runtime ("%d", atoi, _wtoi): leading blanks skipped, an optional
// sign, then the digits. Plain C++, for the file formats as well as the programs.
#include <cstddef>
#include <string_view>

namespace platform {

// The blanks the C runtime skips: space, tab, and the line and page ends.
bool isCBlank(char c);

// Where a number's digits begin: past the blanks and an optional sign.
struct CSignedStart {
    std::size_t at = 0;
    bool negative = false;
};
CSignedStart skipCBlanksAndSign(std::string_view text, std::size_t from = 0);

struct CIntegerScan {
    bool found = false;    // digits followed the blanks and the sign
    bool overflow = false; // they do not fit a long long; value is then its limit
    long long value = 0;
    std::size_t end = 0;   // just after the last digit; `from` when nothing was found
};

CIntegerScan scanCInteger(std::string_view text, std::size_t from = 0);

} // namespace platform

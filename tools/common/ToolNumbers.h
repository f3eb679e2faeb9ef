#pragma once
// Numbers on the tools' command lines and in their output, independent of any locale:
// "0.5" is always a half, and a number always prints with a ".".
#include <optional>
#include <string>
#include <string_view>

namespace toolcommon {

// A whole decimal number with an optional sign; blanks around it are ignored, anything else
// left over ("12x", "abc", "") or a number out of range gives nothing.
std::optional<long long> parseInteger(std::string_view text);
// A finite real number (".999", "4.12e-5", "+1"); same rules for blanks and leftovers.
std::optional<double> parseReal(std::string_view text);

std::string formatInteger(long long value);
// Shortest form with up to `significantDigits` digits, like "%g": 0.000412 -> "0.000412",
// 1e-07 -> "1e-07", 0.95 -> "0.95".
std::string formatReal(double value, int significantDigits = 6);
// Fixed with `decimals` digits after the point, like "%.6f".
std::string formatFixed(double value, int decimals);

} // namespace toolcommon

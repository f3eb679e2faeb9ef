/*
 * Reads and prints numbers with std::from_chars and std::to_chars, which ignore the locale. Both
 * parsers trim spaces and tabs, drop one leading plus, then require that the whole rest of the
 * text be consumed. formatFixed falls back to formatReal when its buffer is too small.
 */
#include "tools/common/ToolNumbers.h"

#include <charconv>
#include <cmath>

namespace toolcommon {
namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// from_chars takes no "+"; a single leading one is allowed here.
std::string_view withoutPlus(std::string_view text)
{
    // A plus is dropped only when another character follows that is not a sign: "+5" becomes "5",
    // while "+-5", "++5" and a lone "+" keep their plus, so from_chars then rejects them.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

} // namespace

std::optional<long long> parseInteger(std::string_view text)
{
    text = withoutPlus(trimmed(text));
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check catches leftovers: "12x" parses 12 but stops at "x"; a value beyond long long
    // gives result_out_of_range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(std::string_view text)
{
    text = withoutPlus(trimmed(text));
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow such as "1e999" reports result_out_of_range; isfinite also turns away "inf" and
    // "nan", which from_chars accepts.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string formatInteger(long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatReal(double value, int significantDigits)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits);
    return std::string(buffer, result.ptr);
}

std::string formatFixed(double value, int decimals)
{
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return formatReal(value);
    return std::string(buffer, result.ptr);
}

} // namespace toolcommon

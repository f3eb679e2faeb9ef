#include "platform/CNumbers.h"

#include <charconv>
#include <cctype>
#include <limits>
#include <string>

namespace platform {
namespace {

bool isCBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string latinPrefix(QStringView text)
{
    // Only ASCII can take part in a C number; stop at the first other character.
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            break;
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

long long parseInteger(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isCBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long value = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const int digit = s[i] - '0';
        if (value > (std::numeric_limits<long long>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return negative ? -value : value;
}

int clampToInt(long long v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double parseDouble(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isCBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // from_chars takes no sign of its own here and no blanks; it returns the longest prefix.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        return 0.0;
    double value = 0.0;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero, as strtod gives.
        const bool tiny = [&] {
            for (const char* p = first; p < result.ptr; ++p)
                if (*p == 'e' || *p == 'E')
                    return p + 1 < result.ptr && p[1] == '-';
            return false;
        }();
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

} // namespace

long long toInt64LikeC(std::string_view text) { return parseInteger(text); }
long long toInt64LikeC(QStringView text) { return parseInteger(latinPrefix(text)); }
int toIntLikeC(std::string_view text) { return clampToInt(parseInteger(text)); }
int toIntLikeC(QStringView text) { return clampToInt(parseInteger(latinPrefix(text))); }
double toDoubleLikeC(std::string_view text) { return parseDouble(text); }
double toDoubleLikeC(QStringView text) { return parseDouble(latinPrefix(text)); }

} // namespace platform

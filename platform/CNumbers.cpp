#include "platform/CNumbers.h"

#include "platform/CScan.h"

#include <charconv>
#include <cctype>
#include <limits>
#include <string>

namespace platform {
namespace {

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

long long parseInteger(std::string_view s) { return scanCInteger(s).value; }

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
    const CSignedStart start = skipCBlanksAndSign(s);
    const bool negative = start.negative;
    const size_t i = start.at;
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

/*
 * Turns the texts of /proc/stat and /proc/meminfo into processor times and memory figures:
 * readWhole reads each file through openRegularFile, and pure parsers split the text into lines
 * and blank-separated words. processorLoadStep derives the busy share from two successive time
 * readings. ProcessorLoadMeter keeps the previous reading and the last load between calls, so that
 * each read() measures the interval since the one before.
 */
#include "platform/SystemLoad.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include <unistd.h>

namespace platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated words of one line.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Only a word made entirely of digits and within range counts: "12kB", "-1" or an overflowing
// number gives nothing.
std::optional<unsigned long long> wholeNumber(std::string_view word)
{
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

template <class Each>
void forEachLine(std::string_view text, Each each)
{
    // The callback returns false to stop early; a last line without a newline is still handed
    // over.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!each(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

std::optional<std::string> readWhole(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    // The /proc files say their size is 0: read to the end instead.
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        text.append(buffer, std::size_t(got));
    }
    ::close(fd);
    return text;
}

} // namespace

std::optional<ProcessorTimes> parseProcessorTimes(std::string_view procStat)
{
    std::optional<ProcessorTimes> times;
    // Only the first line whose first word is exactly "cpu" is used; lines before it, such as
    // "cpu0", are skipped.
    forEachLine(procStat, [&](std::string_view line) {
        const auto words = wordsOf(line);
        if (words.empty() || words[0] != "cpu")
            return true;
        // user nice system idle [iowait irq softirq steal [guest guest_nice]]
        if (words.size() < 5)
            return false;
        unsigned long long field[8] = {};
        // At most eight fields are read, so guest and guest_nice never reach the total; missing
        // trailing fields stay 0.
        for (std::size_t i = 1; i < words.size() && i <= 8; ++i) {
            const auto value = wholeNumber(words[i]);
            if (!value)
                return false;
            field[i - 1] = *value;
        }
        ProcessorTimes t;
        // idle adds field 4 (iowait) to field 3 (idle); for example, idle 800 and iowait 50 give
        // 850.
        t.idle = field[3] + field[4];
        for (unsigned long long f : field)
            t.total += f;
        times = t;
        return false;
    });
    return times;
}

std::optional<MemoryFigures> parseMemoryFigures(std::string_view meminfo)
{
    std::optional<unsigned long long> total, available;
    forEachLine(meminfo, [&](std::string_view line) {
        const auto words = wordsOf(line);
        if (words.size() >= 2 && words[0] == "MemTotal:")
            total = wholeNumber(words[1]);
        else if (words.size() >= 2 && words[0] == "MemAvailable:")
            available = wholeNumber(words[1]);
        // Scanning stops once both values are found; a line with a bad number leaves its value
        // empty, so the result is nothing unless a later line sets it.
        return !(total && available);
    });
    if (!total || !available || *total == 0)
        return std::nullopt;
    // available is capped at total, so memoryLoadPercent never goes below 0.
    return MemoryFigures{*total, std::min(*available, *total)};
}

int memoryLoadPercent(const MemoryFigures& memory)
{
    if (memory.totalKiB == 0)
        return 0;
    // For example, a total of 8000000 and 2000000 available give 6000000 used and 75 percent.
    const unsigned long long used = memory.totalKiB - std::min(memory.availableKiB, memory.totalKiB);
    return int(used * 100 / memory.totalKiB);
}

std::optional<ProcessorTimes> readProcessorTimes(const std::string& path)
{
    const auto text = readWhole(path);
    return text ? parseProcessorTimes(*text) : std::nullopt;
}

std::optional<MemoryFigures> readMemoryFigures(const std::string& path)
{
    const auto text = readWhole(path);
    return text ? parseMemoryFigures(*text) : std::nullopt;
}

LoadStep processorLoadStep(const ProcessorTimes& previous, const std::optional<ProcessorTimes>& now, float lastLoad)
{
    if (!now)
        return {-1.0f, previous};
    // Equal totals mean no tick has passed, and dividing would give 0 by 0, so the last load is
    // repeated.
    if (now->total == previous.total)
        return {lastLoad, previous};
    // Signed deltas: counters that went backwards give a share outside 0..1, clamped below.
    const auto idleDelta = static_cast<long long>(now->idle - previous.idle);
    // Unsigned subtraction wraps, and the cast to signed recovers a negative delta. For example,
    // previous (idle 900, total 1000) and now (idle 950, total 1200) give 1 - 50/200 = 0.75.
    const auto totalDelta = static_cast<long long>(now->total - previous.total);
    const float idleShare = float(idleDelta) / float(totalDelta);
    return {std::clamp(1.0f - idleShare, 0.0f, 1.0f), *now};
}

float ProcessorLoadMeter::read() { return step(readProcessorTimes(m_path)); }

float ProcessorLoadMeter::step(const std::optional<ProcessorTimes>& now)
{
    const LoadStep next = processorLoadStep(m_previous, now, m_lastLoad);
    m_previous = next.previous;
    // A failed reading (-1) is returned but not kept, so a later step with equal totals repeats
    // the last real load.
    if (next.load >= 0)
        m_lastLoad = next.load;
    return next.load;
}

} // namespace platform

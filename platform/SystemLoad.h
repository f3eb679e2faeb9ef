#pragma once
// How busy the machine is: processor times and memory load, read from /proc/stat and
// /proc/meminfo. Plain C++, so the tools use it too; the only place that knows where Linux
// keeps these figures. Parsing is done by pure functions over the files' texts.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The first "cpu" line of /proc/stat, in clock ticks. idle counts idle and iowait; total
// counts user, nice, system, idle, iowait, irq, softirq and steal (the guest times are
// already inside user and nice). Only their ratios mean anything.
struct ProcessorTimes {
    unsigned long long idle = 0;
    unsigned long long total = 0;
    friend bool operator==(const ProcessorTimes&, const ProcessorTimes&) = default;
};

struct MemoryFigures {
    unsigned long long totalKiB = 0;
    unsigned long long availableKiB = 0; // what can be had without swapping, page cache included
};

inline constexpr const char* kProcStat = "/proc/stat";
inline constexpr const char* kProcMeminfo = "/proc/meminfo";

// Nothing when the text lacks the line or the fields, or holds something else than numbers.
std::optional<ProcessorTimes> parseProcessorTimes(std::string_view procStat);
// Nothing without MemTotal and MemAvailable, or with a MemTotal of 0.
std::optional<MemoryFigures> parseMemoryFigures(std::string_view meminfo);
// 100 x (total - available) / total, rounded down, 0 to 100.
int memoryLoadPercent(const MemoryFigures& memory);

std::optional<ProcessorTimes> readProcessorTimes(const std::string& path = kProcStat);
std::optional<MemoryFigures> readMemoryFigures(const std::string& path = kProcMeminfo);

// One step of a processor-load measurement: the busy share of the interval since the
// previous reading, 1 - (idle delta / total delta) in single precision, kept within 0 to 1.
// A failed reading gives -1 and keeps the previous values. Two readings within one clock
// tick (equal totals) keep the last load and the previous values. The first step after
// (0, 0) measures since the machine started.
struct LoadStep {
    float load = 0;           // 0 to 1, or -1 for a failed reading
    ProcessorTimes previous;  // what the next step measures from
};
LoadStep processorLoadStep(const ProcessorTimes& previous, const std::optional<ProcessorTimes>& now, float lastLoad);

// A measurement that keeps its previous values between readings (one per gauge or worker).
class ProcessorLoadMeter {
public:
    explicit ProcessorLoadMeter(std::string procStatPath = kProcStat) : m_path(std::move(procStatPath)) {}
    // Reads the file and takes one step; 0 to 1, or -1 when it could not be read.
    float read();
    float step(const std::optional<ProcessorTimes>& now);

private:
    std::string m_path;
    ProcessorTimes m_previous;
    float m_lastLoad = 0;
};

} // namespace platform

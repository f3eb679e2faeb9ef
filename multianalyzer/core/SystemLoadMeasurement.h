#pragma once
// One measurement of the machine's load in whole percent, as the performance window's gauges
// and the run's performance line show it. Each keeps its own previous processor times, so
// the window's and the run's readings never disturb each other.
#include "platform/SystemLoad.h"

#include <string>

namespace nimbrel {

struct SystemLoadPercent {
    int processor = 0; // the integer part of load x 100; -100 when /proc/stat could not be read
    int memory = 0;    // 0 to 100; 0 when /proc/meminfo could not be read
};

class SystemLoadMeasurement {
public:
    explicit SystemLoadMeasurement(std::string procStatPath = platform::kProcStat,
                                   std::string meminfoPath = platform::kProcMeminfo);
    // Reads both files and takes one processor step from the previous reading.
    SystemLoadPercent read();

private:
    platform::ProcessorLoadMeter m_processor;
    std::string m_meminfoPath;
};

} // namespace nimbrel

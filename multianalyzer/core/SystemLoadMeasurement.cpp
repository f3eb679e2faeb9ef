#include "multianalyzer/core/SystemLoadMeasurement.h"

namespace nimbrel {

SystemLoadMeasurement::SystemLoadMeasurement(std::string procStatPath, std::string meminfoPath)
    : m_processor(std::move(procStatPath)), m_meminfoPath(std::move(meminfoPath))
{
}

SystemLoadPercent SystemLoadMeasurement::read()
{
    SystemLoadPercent load;
    // In single precision, as the gauge's figure has always been made.
    load.processor = static_cast<int>(m_processor.read() * 100.0f);
    if (const auto memory = platform::readMemoryFigures(m_meminfoPath))
        load.memory = platform::memoryLoadPercent(*memory);
    return load;
}

} // namespace nimbrel

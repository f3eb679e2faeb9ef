/*
 * Forwards the run's stop question and waits to the worker's stop token: pause and waitForFrame
 * wait on it alike, and wake() goes through its sleeper.
 */
#include "detection/RunWaits.h"

namespace detection {

RunWaits::RunWaits(platform::StopToken stop) : m_stop(std::move(stop)) {}

RunWaits::~RunWaits() = default;

bool RunWaits::stopRequested() const { return m_stop.stopRequested(); }

platform::SleepEnd RunWaits::pause(std::chrono::milliseconds duration) { return m_stop.waitFor(duration); }

platform::SleepEnd RunWaits::waitForFrame(std::chrono::milliseconds duration) { return m_stop.waitFor(duration); }

void RunWaits::wake() const { m_stop.sleeper().wake(); }

} // namespace detection

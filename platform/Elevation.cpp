/*
 * Answers processElevated from the effective user id, unless a ScopedElevation has set a test
 * answer. That object restores the earlier answer when destroyed, so nested scopes unwind in
 * order.
 */
#include "platform/Elevation.h"

#include <unistd.h>

namespace platform {

namespace {
std::optional<bool> g_elevatedForTests;
} // namespace

bool processElevated()
{
    if (g_elevatedForTests)
        return *g_elevatedForTests;
    return ::geteuid() == 0;
}

ScopedElevation::ScopedElevation(bool elevated) : m_previous(g_elevatedForTests) { g_elevatedForTests = elevated; }

ScopedElevation::~ScopedElevation() { g_elevatedForTests = m_previous; }

} // namespace platform

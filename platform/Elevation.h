#pragma once
// Whether this process runs with administrator rights: effective user id 0. Tests set the
// answer instead (CI runs as root, so the real answer cannot be changed there).
#include <optional>

namespace platform {

bool processElevated();

// A test's answer to processElevated() for the lifetime of the object.
class ScopedElevation {
public:
    explicit ScopedElevation(bool elevated);
    ~ScopedElevation();
    ScopedElevation(const ScopedElevation&) = delete;
    ScopedElevation& operator=(const ScopedElevation&) = delete;

private:
    std::optional<bool> m_previous;
};

} // namespace platform

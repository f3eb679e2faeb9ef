#pragma once
// Test seam for moves: while alive, every move in the process finds its target on another
// file system (the rename reports EXDEV) and so copies, as onto a second disk; a test needs no
// mount for it.
#include "platform/FileCopy.h"

namespace platform::testing {

class MovesToOtherFileSystem {
public:
    // `sourceRemovalFails`: the source cannot be removed once its copy is made.
    explicit MovesToOtherFileSystem(bool sourceRemovalFails = false)
        : m_previous(setMoveFaultsForTests({true, sourceRemovalFails}))
    {
    }
    ~MovesToOtherFileSystem() { setMoveFaultsForTests(m_previous); }
    MovesToOtherFileSystem(const MovesToOtherFileSystem&) = delete;
    MovesToOtherFileSystem& operator=(const MovesToOtherFileSystem&) = delete;

private:
    MoveFaults m_previous;
};

} // namespace platform::testing

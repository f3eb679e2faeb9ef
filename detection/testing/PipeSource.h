#pragma once
// A named pipe as a detecting program's source, as the window tests try it: the run refuses it
// at once with the program's own reaction to a source that does not open, and closing the
// window returns at once. Read the ordinary way, the pipe would hold the run in its open for
// good, and closing the window with it.
#include "platform/testing/NamedPipe.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace detection::testing {

// Refusing the source is a matter of milliseconds; closing joins a run that at most backs off
// between reads (10 ms). Both bounds leave room for a loaded machine.
inline constexpr std::chrono::milliseconds kRefusedAtOnce{5000};
inline constexpr std::chrono::milliseconds kClosesAtOnce{2000};

// After Start on the pipe: `refused` (the program's reaction) comes at once; `close` returns at
// once, and then `runEnded` holds.
inline void expectRefusedAndClosedAtOnce(const platform::testing::NamedPipe& pipe, const std::function<bool()>& refused,
                                         const std::function<void()>& close, const std::function<bool()>& runEnded)
{
    EXPECT_TRUE(platform::testing::waitUntil(refused, "the pipe is refused as a source that does not open",
                                             kRefusedAtOnce));
    const auto start = std::chrono::steady_clock::now();
    close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, platform::testing::scaled(kClosesAtOnce)) << "closing";
    EXPECT_TRUE(runEnded());
    EXPECT_FALSE(pipe.released()) << "the run waited on the pipe";
}

} // namespace detection::testing

#pragma once
// Waiting in tests. Every wait and every limit on elapsed time goes through here, so a slow
// build (a sanitizer run, a loaded machine) stretches them all by the same factor: the
// build's time scale (1 in a normal build, 6 in the sanitizer build), which the environment's
// VORANDEL_TEST_TIME_SCALE overrides.
//
//   ASSERT_TRUE(platform::testing::waitUntil([&] { return run.ended(); }, "the run ends"));
//   VORANDEL_WAIT_UNTIL(run.ended());   // the same, naming the condition by its text
//
// A wait lets Qt's events flow while it waits, so queued calls from workers arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace platform::testing {

// The build's factor on every time limit (at least 1).
int timeScale();

// A limit stretched by the time scale.
std::chrono::milliseconds scaled(std::chrono::milliseconds limit);
// The same in whole milliseconds, for Qt's waits that take an int (QProcess::waitForFinished,
// QTest::qWaitForWindowExposed).
int scaledMs(std::chrono::milliseconds limit);

// The usual limit of a wait for something that should happen soon: 20 s before scaling.
inline constexpr std::chrono::milliseconds kDefaultWait{20000};

// Lets events flow until the condition holds (success) or the scaled limit has passed
// (failure, with a message naming the condition and the time waited).
::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     std::chrono::milliseconds limit = kDefaultWait);

// As waitUntil, but without letting events flow: for a test that must see a state before a
// queued notice arrives, and for a fake that waits on a worker's thread.
::testing::AssertionResult waitUntilWithEventsHeld(const std::function<bool()>& condition, const std::string& what,
                                                   std::chrono::milliseconds limit = kDefaultWait);

// Lets events flow for the given time (scaled), for tests that must show that something
// does NOT happen within a while. Never use it where a condition can be waited for.
void letEventsFlow(std::chrono::milliseconds period);

} // namespace platform::testing

#define VORANDEL_WAIT_UNTIL(condition) \
    ASSERT_TRUE(::platform::testing::waitUntil([&] { return static_cast<bool>(condition); }, #condition))

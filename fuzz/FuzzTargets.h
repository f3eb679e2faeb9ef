#pragma once
// The fuzzing harnesses: one entry point per parser of outside input, each taking one input
// as bytes. libFuzzer drives them in the fuzz build (make fuzz); the corpus replay test of the
// normal build calls the same functions on every seed and every input that ever crashed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

// The fuzzer's limit on one input (libFuzzer's -max_len). Small inputs keep every harness fast
// (hundreds of runs a second under the sanitizers) and reach the readers' limits soon enough;
// the files past the cascade reader's size limits are the replay test's (largeInputs).
inline constexpr std::size_t kInputBytes = 64 * 1024;

struct Target {
    const char* name;                     // also the folder of its regression files
    Entry entry;
    std::vector<std::string> (*seeds)();  // made by the suite's own writers
    // Inputs too large to keep in regressions/ (a mended fault of a size the fuzzer reaches
    // only slowly, a file past one of the reader's size limits), made anew wherever the
    // regression files are fed; none when null. One past kInputBytes is fed by the replay
    // only: the fuzzer would read it cut short. Every seed fits kInputBytes whole.
    std::vector<std::string> (*largeInputs)() = nullptr;
};

// Every harness, in a fixed order.
const std::vector<Target>& targets();

// A harness that finds a broken promise (a round trip that does not hold) stops the process,
// as a crash would: libFuzzer keeps the input, the replay test fails.
void require(bool condition, const char* what);

} // namespace fuzz

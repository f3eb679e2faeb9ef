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

struct Target {
    const char* name;                     // also the folder of its regression files
    Entry entry;
    std::vector<std::string> (*seeds)();  // made by the suite's own writers
    // Inputs too large to keep in regressions/ (a mended fault of a size the fuzzer reaches
    // only slowly), made anew wherever the regression files are fed; none when null.
    std::vector<std::string> (*largeInputs)() = nullptr;
};

// Every harness, in a fixed order.
const std::vector<Target>& targets();

// A harness that finds a broken promise (a round trip that does not hold) stops the process,
// as a crash would: libFuzzer keeps the input, the replay test fails.
void require(bool condition, const char* what);

} // namespace fuzz

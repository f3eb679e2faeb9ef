// Writes each harness's seed corpus, made by the suite's own writers, and those of its large
// inputs that fit the input limit into <folder>/<harness>/, and the limit into
// <folder>/max_len for fuzz/run-fuzzers.
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    setenv("XDG_CONFIG_HOME", "/nonexistent/vorandel-fuzz", 1);
    std::filesystem::create_directories(argv[1]);
    std::ofstream(std::filesystem::path(argv[1]) / "max_len") << fuzz::kInputBytes << '\n';
    for (const fuzz::Target& target : fuzz::targets()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
        std::filesystem::create_directories(folder);
        int k = 0;
        for (const std::string& seed : target.seeds())
            std::ofstream(folder / ("seed-" + std::to_string(k++)), std::ios::binary) << seed;
        // The fuzzer would read a larger one cut short: that one is the replay test's alone.
        if (target.largeInputs != nullptr)
            for (const std::string& input : target.largeInputs())
                if (input.size() <= fuzz::kInputBytes)
                    std::ofstream(folder / ("large-" + std::to_string(k++)), std::ios::binary) << input;
    }
    return 0;
}

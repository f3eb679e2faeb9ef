// Writes each harness's seed corpus, made by the suite's own writers, and its large inputs into
// <folder>/<harness>/.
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
    for (const fuzz::Target& target : fuzz::targets()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
        std::filesystem::create_directories(folder);
        int k = 0;
        for (const std::string& seed : target.seeds())
            std::ofstream(folder / ("seed-" + std::to_string(k++)), std::ios::binary) << seed;
        // The fuzzer takes no more of each than its input limit (fuzz/run-fuzzers).
        if (target.largeInputs != nullptr)
            for (const std::string& input : target.largeInputs())
                std::ofstream(folder / ("large-" + std::to_string(k++)), std::ios::binary) << input;
    }
    return 0;
}

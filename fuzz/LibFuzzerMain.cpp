// The libFuzzer entry of one harness (VORANDEL_FUZZ_TARGET names it), built by `make fuzz`.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

#include <cstdlib>
#include <cstring>

namespace {

fuzz::Entry harness()
{
    static const fuzz::Entry entry = [] {
        for (const fuzz::Target& target : fuzz::targets())
            if (std::strcmp(target.name, VORANDEL_FUZZ_TARGET) == 0)
                return target.entry;
        std::abort();
    }();
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Keys and profiles come from their defaults, never from the user's own settings: the
    // settings folder is an empty one of the process's own (the settings harness writes there).
    static const fuzz::ScratchFolder settings;
    setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
    setenv("APPDATA", "/nonexistent/vorandel-fuzz", 1);
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return harness()(data, size);
}

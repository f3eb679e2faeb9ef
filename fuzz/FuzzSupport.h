#pragma once
// What the harnesses share: an input as a file (in memory, no disk), and a temporary folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// One anonymous in-memory file per process, rewritten for each input; path() names it the way
// any program would open it.
class InputFile {
public:
    static const std::string& write(const std::uint8_t* data, std::size_t size);
};

// The bytes of a file, empty when it cannot be read.
std::string fileBytes(const std::string& path);

// A folder of its own for making seeds, removed with everything in it.
class SeedFolder {
public:
    SeedFolder();
    ~SeedFolder();
    std::string file(std::string_view name) const { return m_path + '/' + std::string(name); }

private:
    std::string m_path;
};

} // namespace fuzz

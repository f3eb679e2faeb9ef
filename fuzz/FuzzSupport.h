#pragma once
// What the harnesses share: an input as a file (in memory, no disk), and temporary folders for
// the readers that must meet a file by its own name in a folder of its own.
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

// Writes the bytes to a file by its name, replacing what was there.
void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// A folder of its own for making seeds or for one harness's files, removed with everything in
// it when it goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + '/' + std::string(name); }

private:
    std::string m_path;
};

} // namespace fuzz

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

const std::string& InputFile::write(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    require(fd >= 0, "memfd_create");
    require(::ftruncate(fd, 0) == 0, "ftruncate");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        require(n > 0, "pwrite");
        done += static_cast<std::size_t>(n);
    }
    return path;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SeedFolder::SeedFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vorandel-seeds-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    m_path = pattern;
}

SeedFolder::~SeedFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz harness: broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz

/*
 * Opens a path read-only and non-blocking, then checks the kind of what was opened with fstat on
 * the descriptor, so the check and the later reads concern one and the same file. Anything refused
 * is closed again, with errno set to the reason. The stream and prefix readers build on that
 * descriptor, and descriptorPath names it for libraries that open files only by name.
 */
#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

int openOfKind(const std::string& path, bool deviceToo)
{
    // Non-blocking, so that opening a pipe returns at once instead of waiting for a writer;
    // never as a controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode) && !(deviceToo && S_ISCHR(info.st_mode)))
        error = EINVAL;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        // close() may change errno, so the saved cause is put back after it.
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int openRegularFile(const std::string& path) { return openOfKind(path, false); }

int openRegularFileOrDevice(const std::string& path) { return openOfKind(path, true); }

std::FILE* openRegularFileStream(const std::string& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return nullptr;
    // On success the stream owns fd; on failure fd is closed here, keeping the errno from fdopen.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::optional<std::string> readRegularFileStart(const std::string& path, std::size_t limit)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    std::array<char, 16 * 1024> chunk;
    while (text.size() < limit) {
        // Each read asks for no more than the room left below `limit`: with a limit of 20000, it
        // asks for 16384 bytes, then 3616.
        const ssize_t got = ::read(fd, chunk.data(), std::min(chunk.size(), limit - text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

} // namespace platform

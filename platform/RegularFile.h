#pragma once
// Opening a file that must be a regular file, without blocking: a named pipe without a
// writer, a device or a folder is refused at once instead of hanging the caller or being
// read as data. Plain C++, for the tools as well as the programs.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// A read-only descriptor (close-on-exec, blocking reads) of the regular file at `path`, or
// -1 with errno set: EISDIR for a folder, EINVAL for any other kind that is no regular file.
int openRegularFile(const std::string& path);
// The same as a stream opened "rb"; nullptr with errno set.
std::FILE* openRegularFileStream(const std::string& path);

// The first `limit` bytes of the regular file at `path` (all of a shorter one; what was read
// before a read error), read in pieces so that the text takes only the memory its bytes need;
// nothing when it is no regular file or cannot be opened.
std::optional<std::string> readRegularFileStart(const std::string& path, std::size_t limit);

// As openRegularFile, but a character device (a camera) is taken too; a named pipe, a socket
// (ENXIO) and a folder are still refused at once.
int openRegularFileOrDevice(const std::string& path);

// A name under which a library that opens files only by name reaches the very file open on
// `fd` ("/proc/self/fd/<fd>"), whatever has become of the file's own name since it was
// checked. Valid while `fd` stays open.
std::string descriptorPath(int fd);

} // namespace platform

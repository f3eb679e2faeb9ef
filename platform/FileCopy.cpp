#include "platform/FileCopy.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The two modes a copy gets: a program runs for every user, any other file is read by
// every user; neither is writable by others or carries a set-id or sticky bit.
constexpr mode_t kProgramMode = 0755;
constexpr mode_t kFileMode = 0644;

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Opens the source without following a link and without blocking on a pipe; the result is
// a descriptor of a regular file, or -1 with the reason in `result`.
int openSource(const std::string& path, CopyResult& result, mode_t& mode)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ENOENT || error == ENOTDIR)
            result = CopyResult::NotFound;
        else if (error == ELOOP || (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)))
            result = CopyResult::NotRegularFile;
        else
            result = CopyResult::CannotRead;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        result = CopyResult::CannotRead;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result = CopyResult::NotRegularFile;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        result = CopyResult::CannotRead;
        return -1;
    }
    // Whatever the mode the build's umask gave the source: a program built under umask 077
    // would otherwise run for root alone.
    mode = (info.st_mode & 0111) != 0 ? kProgramMode : kFileMode;
    return fd;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

QString copyResultText(CopyResult result)
{
    switch (result) {
    case CopyResult::Copied:
        return {};
    case CopyResult::NotFound:
        return QStringLiteral("not found");
    case CopyResult::NotRegularFile:
        return QStringLiteral("not a regular file");
    case CopyResult::CannotRead:
        return QStringLiteral("cannot be read");
    case CopyResult::CannotWrite:
        return QStringLiteral("cannot be written");
    }
    return QStringLiteral("cannot be written");
}

CopyResult copyThroughTemporary(const QString& source, const QString& targetFolder, const QString& target)
{
    CopyResult result = CopyResult::Copied;
    mode_t mode = 0;
    platform::FileDescriptor from(openSource(nativePath(source), result, mode));
    if (from.get() < 0)
        return result;

    std::string staged = nativePath(targetFolder) + "/.vorandel-copy-XXXXXX";
    platform::FileDescriptor to(::mkostemp(staged.data(), O_CLOEXEC));
    if (to.get() < 0)
        return CopyResult::CannotWrite;
    const auto fail = [&](CopyResult why) {
        to.close();
        ::unlink(staged.c_str());
        return why;
    };

    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(CopyResult::CannotRead);
        }
        if (got == 0)
            break;
        if (!writeAll(to.get(), buffer, got))
            return fail(CopyResult::CannotWrite);
    }
    if (::fchmod(to.get(), mode) != 0 || ::fsync(to.get()) != 0)
        return fail(CopyResult::CannotWrite);
    if (!to.close()) {
        ::unlink(staged.c_str());
        return CopyResult::CannotWrite;
    }
    if (::rename(staged.c_str(), nativePath(target).c_str()) != 0) {
        ::unlink(staged.c_str());
        return CopyResult::CannotWrite;
    }
    // The rename itself reaches the disk with the folder.
    platform::FileDescriptor folder(::open(nativePath(targetFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return CopyResult::Copied;
}

} // namespace platform

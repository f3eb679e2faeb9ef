#include "platform/FileCopy.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The two modes a normalised copy gets: a program runs for every user, any other file is
// read by every user; neither is writable by others or carries a set-id or sticky bit.
constexpr mode_t kProgramMode = 0755;
constexpr mode_t kFileMode = 0644;

// Opens the source without following a link and without blocking on a pipe; the result is
// a descriptor of a regular file (its status in `info`), or -1 with the reason in `result`
// and errno.
int openSource(const std::string& path, CopyResult& result, struct stat& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        struct stat seen {};
        if (error == ENOENT || error == ENOTDIR)
            result = CopyResult::NotFound;
        else if (error == ELOOP || (::lstat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)))
            result = CopyResult::NotRegularFile;
        else
            result = CopyResult::CannotRead;
        errno = error;
        return -1;
    }
    const auto refuse = [&](CopyResult why, int error) {
        ::close(fd);
        result = why;
        errno = error;
        return -1;
    };
    if (::fstat(fd, &info) != 0)
        return refuse(CopyResult::CannotRead, errno);
    if (!S_ISREG(info.st_mode))
        return refuse(CopyResult::NotRegularFile, EINVAL);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(CopyResult::CannotRead, errno);
    return fd;
}

// Gives the copy its mode (and, when kept, its owner and times). False with errno set.
bool applyAttributes(int fd, const struct stat& source, CopyAttributes attributes)
{
    if (attributes == CopyAttributes::Normalised)
        // Whatever the mode the build's umask gave the source: a program built under umask
        // 077 would otherwise run for root alone.
        return ::fchmod(fd, (source.st_mode & 0111) != 0 ? kProgramMode : kFileMode) == 0;
    if ((source.st_uid != ::geteuid() || source.st_gid != ::getegid())
        && ::fchown(fd, source.st_uid, source.st_gid) != 0) {
        // Not ours to give away: the copy stays ours.
    }
    if (::fchmod(fd, source.st_mode & 0777) != 0)
        return false;
    // The times tell when a photo was taken or last changed; a copy without them is still
    // whole, so a file system that cannot keep them does not fail it.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(fd, times);
    return true;
}

// Puts a folder's entries (a name just made or removed) on the disk. A file system that
// cannot sync a folder (EINVAL) has nothing more to give.
bool syncFolder(const std::string& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    while (::fsync(fd.get()) != 0) {
        if (errno == EINVAL)
            return true;
        if (errno != EINTR)
            return false;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileIdentity identityOf(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Removes what this process put at `path`, and nothing another has put there since; errno is
// kept for the caller's reason.
void removePlaced(const std::string& path, const FileIdentity& placed)
{
    const int error = errno;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && identityOf(info).device == placed.device
        && identityOf(info).inode == placed.inode && ::unlink(path.c_str()) == 0)
        syncFolder(folderOf(path));
    errno = error;
}

// The test seam; both false in a real run.
std::atomic<bool> g_renameCrossesFileSystems{false};
std::atomic<bool> g_sourceRemovalFails{false};

MoveFaults currentFaults() { return {g_renameCrossesFileSystems.load(), g_sourceRemovalFails.load()}; }

// The last step of a move onto another file system: the copy at `target` is on the disk, so
// the source goes. When it cannot, the copy goes again and the source stays the only one.
bool removeSource(const std::string& source, const std::string& target, const FileIdentity& placed,
                  const MoveFaults& faults)
{
    if (faults.sourceRemovalFails)
        errno = EACCES;
    else if (::unlink(source.c_str()) == 0)
        return true; // a crash before the removal reaches the disk leaves both, never neither
    removePlaced(target, placed);
    return false;
}

// A symbolic link moved to another file system: the same link made anew (symlink never
// replaces an existing name), then the old one removed.
bool moveLinkAcross(const std::string& source, const std::string& target, const MoveFaults& faults)
{
    std::string content(PATH_MAX, '\0');
    const ssize_t length = ::readlink(source.c_str(), content.data(), content.size());
    if (length < 0)
        return false;
    if (static_cast<std::size_t>(length) >= content.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    content.resize(static_cast<std::size_t>(length));
    if (::symlink(content.c_str(), target.c_str()) != 0)
        return false;
    struct stat made {};
    if (::lstat(target.c_str(), &made) != 0) {
        const int error = errno;
        ::unlink(target.c_str());
        errno = error;
        return false;
    }
    const FileIdentity placed = identityOf(made);
    if (!syncFolder(folderOf(target))) {
        removePlaced(target, placed);
        return false;
    }
    return removeSource(source, target, placed, faults);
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
    case CopyResult::TargetExists:
        return QStringLiteral("already exists");
    }
    return QStringLiteral("cannot be written");
}

CopyResult copyThroughTemporary(const QString& source, const QString& targetFolder, const QString& target,
                                CopyOptions options, FileIdentity* placed)
{
    CopyResult result = CopyResult::Copied;
    struct stat sourceInfo {};
    FileDescriptor from(openSource(nativePath(source), result, sourceInfo));
    if (!from.valid())
        return result;

    const std::string folder = nativePath(targetFolder);
    const std::string targetPath = nativePath(target);
    struct stat existing {};
    // Checked again when the copy takes the name; here it only spares a copy in vain.
    if (options.existing == ExistingTarget::Keep && ::lstat(targetPath.c_str(), &existing) == 0) {
        errno = EEXIST;
        return CopyResult::TargetExists;
    }

    std::string staged = folder + "/.vorandel-copy-XXXXXX";
    FileDescriptor to(::mkostemp(staged.data(), O_CLOEXEC));
    if (!to.valid())
        return CopyResult::CannotWrite;
    std::unique_ptr<SaveSink> sink = makeSaveSink(to.get());
    // Every failure drops the temporary file, whose room goes back to the file system.
    const auto fail = [&](CopyResult why) {
        const int error = errno;
        sink.reset();
        to.close();
        ::unlink(staged.c_str());
        errno = error;
        return why;
    };

    std::int64_t total = 0;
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
        if (!sink->write(buffer, static_cast<std::size_t>(got)))
            return fail(CopyResult::CannotWrite);
        total += got;
    }
    if (!sink->flush() || !applyAttributes(to.get(), sourceInfo, options.attributes) || !sink->sync())
        return fail(CopyResult::CannotWrite);
    const std::int64_t size = sink->size();
    if (size != total) {
        if (size >= 0)
            errno = EIO;
        return fail(CopyResult::CannotWrite);
    }
    struct stat stagedInfo {};
    if (::fstat(to.get(), &stagedInfo) != 0)
        return fail(CopyResult::CannotWrite);
    sink.reset();
    if (!to.close()) {
        const int error = errno;
        ::unlink(staged.c_str());
        errno = error;
        return CopyResult::CannotWrite;
    }

    if (options.existing == ExistingTarget::Replace) {
        if (::rename(staged.c_str(), targetPath.c_str()) != 0) {
            const int error = errno;
            ::unlink(staged.c_str());
            errno = error;
            return CopyResult::CannotWrite;
        }
        // The rename itself reaches the disk with the folder.
        syncFolder(folder);
    } else {
        if (!renameNoReplace(staged, targetPath)) {
            const int error = errno;
            ::unlink(staged.c_str());
            errno = error;
            return error == EEXIST ? CopyResult::TargetExists : CopyResult::CannotWrite;
        }
        // The name must be on the disk before anyone acts on the copy (a move removes its
        // source next); without it the copy goes again.
        if (!syncFolder(folder)) {
            removePlaced(targetPath, identityOf(stagedInfo));
            return CopyResult::CannotWrite;
        }
    }
    if (placed)
        *placed = identityOf(stagedInfo);
    return CopyResult::Copied;
}

bool moveNoReplace(const QString& from, const QString& to)
{
    const MoveFaults faults = currentFaults();
    const std::string source = nativePath(from);
    const std::string target = nativePath(to);
    if (faults.renameCrossesFileSystems)
        errno = EXDEV;
    else if (renameNoReplace(source, target))
        return true;
    if (errno != EXDEV)
        return false;

    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return moveLinkAcross(source, target, faults);
    if (!S_ISREG(info.st_mode)) {
        errno = EXDEV;
        return false;
    }
    FileIdentity placed;
    const CopyResult copied =
        copyThroughTemporary(from, QFileInfo(to).path(), to, {ExistingTarget::Keep, CopyAttributes::Kept}, &placed);
    if (copied != CopyResult::Copied)
        return false;
    return removeSource(source, target, placed, faults);
}

MoveFaults setMoveFaultsForTests(MoveFaults faults)
{
    return {g_renameCrossesFileSystems.exchange(faults.renameCrossesFileSystems),
            g_sourceRemovalFails.exchange(faults.sourceRemovalFails)};
}

} // namespace platform

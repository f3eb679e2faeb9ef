/*
 * Saves a file by writing a temporary file beside the real target, then renaming it over the
 * target. The calls run in order: open, then write, copyFrom or overwrite, optionally flushToDisk,
 * then commit. Bytes go through a SaveSink, which by default buffers small writes and can be
 * replaced through a process-wide factory. Before the rename, the size on disk must equal the
 * bytes written. The first failure is kept as the error, and every failure or discard removes the
 * temporary. Symbolic links are followed, so the file a link points to is replaced and the link
 * itself stays.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Writes that fit in 64 KiB are gathered before reaching the file.
constexpr std::size_t kSinkBuffer = 64 * 1024;
constexpr std::size_t kCopyChunk = 1024 * 1024;
// No more than 40 symbolic links are followed when resolving a target.
constexpr int kMostLinks = 40;

// Writes all of it (at `offset`, or at the file position when it is negative), going on
// after interruptions and partial writes.
bool writeFully(int fd, const char* data, std::size_t size, std::int64_t offset = -1)
{
    while (size > 0) {
        const ssize_t done = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of zero bytes would loop forever, so it counts as an I/O error.
        if (done == 0) {
            errno = EIO;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        // pwrite leaves the file position alone, so only the explicit offset advances.
        if (offset >= 0)
            offset += done;
    }
    return true;
}

class FileSaveSink final : public SaveSink {
public:
    explicit FileSaveSink(int fd) : m_fd(fd) { m_buffer.reserve(kSinkBuffer); }

    bool write(const char* data, std::size_t size) override
    {
        // For example, with 60 KiB buffered, an 8 KiB write flushes the 60 KiB and then goes
        // straight to the file.
        if (m_buffer.size() + size <= kSinkBuffer) {
            m_buffer.insert(m_buffer.end(), data, data + size);
            return true;
        }
        return flush() && writeFully(m_fd, data, size);
    }

    bool flush() override
    {
        const bool ok = writeFully(m_fd, m_buffer.data(), m_buffer.size());
        // The buffer is emptied even if the flush fails.
        m_buffer.clear();
        return ok;
    }

    bool writeAt(std::int64_t offset, const char* data, std::size_t size) override
    {
        // The buffered bytes reach the file first, so an overwrite inside them is not later undone
        // by the flush.
        return flush() && writeFully(m_fd, data, size, offset);
    }

    bool sync() override
    {
        while (::fsync(m_fd) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }

    std::int64_t size() override
    {
        // The size comes from the descriptor, so bytes still in the buffer are not counted.
        struct stat info {};
        if (::fstat(m_fd, &info) != 0)
            return -1;
        return static_cast<std::int64_t>(info.st_size);
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
};

// The mutex guards each swap and each copy of the factory.
std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

SaveSinkFactory& factorySlot()
{
    static SaveSinkFactory factory;
    return factory;
}

// For example, "a.txt" gives ".", "/a" gives "/" and "/x/y" gives "/x".
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string systemText(int number) { return std::strerror(number); }

std::string randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    // The range 0 to 61 covers the 62 letters and leaves out the terminating null.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kLetters[pick(generator)];
    return suffix;
}

// Creates a new file beside `target` (open applies the umask). -1 with errno on failure.
int createTemporary(const std::string& target, std::string& temporary)
{
    const auto slash = target.find_last_of('/');
    const std::size_t nameLength = slash == std::string::npos ? target.size() : target.size() - slash - 1;
    // A name near the file system's limit leaves no room for the suffix.
    const std::string stem = nameLength + 8 <= NAME_MAX ? target : folderOf(target) + "/.vorandel-save";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + '.' + randomSuffix();
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name collision leads to another try. Success and any other error return at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::unique_ptr<SaveSink> makeFileSaveSink(int fd) { return std::make_unique<FileSaveSink>(fd); }

SaveSinkFactory setSaveSinkFactory(SaveSinkFactory factory)
{
    std::lock_guard lock(factoryMutex());
    // The previous factory goes back to the caller, who can restore it.
    std::swap(factorySlot(), factory);
    return factory;
}

std::unique_ptr<SaveSink> makeSaveSink(int fd)
{
    SaveSinkFactory factory;
    {
        std::lock_guard lock(factoryMutex());
        // The factory is copied under the lock and called outside it.
        factory = factorySlot();
    }
    return factory ? factory(fd) : makeFileSaveSink(fd);
}

std::string resolveSaveTarget(const std::string& path, std::string* reason)
{
    const auto refuse = [&](const std::string& text) {
        if (reason)
            *reason = text;
        return std::string();
    };
    if (path.empty())
        return refuse("no file name");
    std::string current = path;
    // lstat does not follow links, so each link is read and followed by hand, one hop per pass.
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return current; // a new file (a dangling link's target is made)
            return refuse(systemText(errno));
        }
        if (S_ISREG(info.st_mode))
            return current;
        if (S_ISDIR(info.st_mode))
            return refuse("it is a folder");
        if (!S_ISLNK(info.st_mode))
            return refuse("it is not a regular file");
        if (links == kMostLinks)
            return refuse("too many symbolic links");
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        // A length filling the whole buffer may be cut short, so it is refused.
        if (length < 0 || static_cast<std::size_t>(length) >= link.size())
            return refuse("the link " + current + " cannot be read");
        link.resize(static_cast<std::size_t>(length));
        // A relative link is resolved against the link's own folder: "/d/l" pointing to "x"
        // becomes "/d/x".
        current = (!link.empty() && link[0] == '/') ? link : folderOf(current) + '/' + link;
    }
}

AtomicFile::AtomicFile(std::string targetPath) : m_target(std::move(targetPath)) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(const std::string& what, const std::string& reason)
{
    // Later failures keep the first message. For "/tmp", fail("Cannot write", "it is a folder")
    // gives "Cannot write /tmp: it is a folder.".
    if (!m_failed) {
        m_failed = true;
        m_reason = reason;
        m_error = what + ' ' + m_target + ": " + reason + '.';
    }
    discard();
    return false;
}

bool AtomicFile::failSystem(const std::string& what)
{
    // errno is read before building strings or closing files can change it.
    const int number = errno;
    return fail(what, systemText(number));
}

bool AtomicFile::open()
{
    // Opening again starts over: any earlier temporary is removed and the error is cleared.
    discard();
    m_failed = false;
    m_error.clear();
    m_reason.clear();
    m_written = 0;
    std::string refusal;
    m_resolved = resolveSaveTarget(m_target, &refusal);
    if (m_resolved.empty())
        return fail("Cannot write", refusal);
    m_fd = createTemporary(m_resolved, m_temporary);
    if (m_fd < 0) {
        const int number = errno;
        m_temporary.clear();
        return fail("Cannot create a file beside", systemText(number));
    }
    // A replaced file keeps its permissions and, where we may, its owner.
    struct stat old {};
    m_replacing = ::stat(m_resolved.c_str(), &old) == 0;
    if (m_replacing) {
        ::fchmod(m_fd, old.st_mode & 07777);
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            // Not ours to give away: the new file stays ours.
        }
    }
    m_sink = makeSaveSink(m_fd);
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size)
{
    // Once anything has failed, every write is refused until open is called again.
    if (m_failed || m_fd < 0)
        return false;
    if (!m_sink->write(static_cast<const char*>(data), size))
        return failSystem("Cannot write");
    // m_written counts bytes the sink has accepted, buffered or not. overwrite's bounds and
    // settle's size check rely on it.
    m_written += static_cast<std::int64_t>(size);
    return true;
}

bool AtomicFile::copyFrom(int fd)
{
    std::vector<char> chunk(kCopyChunk);
    while (!m_failed && m_fd >= 0) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int number = errno;
            return fail("Cannot copy into", "the source cannot be read: " + systemText(number));
        }
        // End of input ends the copy successfully; the source descriptor stays open.
        if (got == 0)
            return true;
        if (!write(chunk.data(), static_cast<std::size_t>(got)))
            return false;
    }
    return false;
}

bool AtomicFile::overwrite(std::int64_t offset, const void* data, std::size_t size)
{
    if (m_failed || m_fd < 0)
        return false;
    // The change must lie within the bytes written so far: with 100 written, offset 96 and size 8
    // is refused. It never changes m_written.
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > m_written)
        return fail("Cannot write", "a change beyond its end");
    if (!m_sink->writeAt(offset, static_cast<const char*>(data), size))
        return failSystem("Cannot write");
    return true;
}

bool AtomicFile::flushToDisk() { return settle(true); }

bool AtomicFile::settle(bool sync)
{
    if (m_failed || m_fd < 0)
        return false;
    if (!m_sink->flush())
        return failSystem("Cannot write");
    if (sync && !m_sink->sync())
        return failSystem("Cannot write to disk");
    const std::int64_t size = m_sink->size();
    if (size < 0)
        return failSystem("Cannot check");
    // This catches a sink whose file holds fewer or more bytes than were handed to it.
    if (size != m_written)
        return fail("Cannot write", std::to_string(size) + " of " + std::to_string(m_written) + " bytes reached the disk");
    return true;
}

bool AtomicFile::commit()
{
    // Only a file that replaces another must be on the disk before the rename: a crash may
    // then cost the new bytes but never the old ones. A new file replaces nothing.
    if (!settle(m_replacing))
        return false;
    m_sink.reset();
    const int fd = m_fd;
    // m_fd is cleared before closing, so discard never closes it a second time, even if close
    // fails.
    m_fd = -1;
    if (::close(fd) != 0)
        return failSystem("Cannot write");
    // The temporary sits in the same folder as the target, so the rename swaps the whole file in
    // one step. On failure, fail removes the temporary.
    if (::rename(m_temporary.c_str(), m_resolved.c_str()) != 0)
        return failSystem("Cannot replace");
    // Cleared so that the destructor's discard does not try to unlink a name that is now the
    // target.
    m_temporary.clear();
    return true;
}

void AtomicFile::discard()
{
    // The sink goes first, then the descriptor is closed, then the temporary file is removed.
    m_sink.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool saveFileAtomically(const std::string& path, std::string_view bytes, std::string* error)
{
    AtomicFile file(path);
    // Each step runs only if the one before it succeeded. Whatever step stops the chain has
    // already discarded the temporary.
    const bool saved = file.open() && file.write(bytes) && file.commit();
    if (error)
        *error = file.error();
    return saved;
}

} // namespace platform

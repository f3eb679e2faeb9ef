#pragma once
// Saving a file so that a failure never costs the old one: the new content goes into a
// temporary file beside the target, is flushed, checked, synced to disk (when it replaces a
// file) and checked for its full size, and only then renamed over the target. Any failure on the way (a full disk, a
// write error, a short file) drops the temporary file, leaves the target exactly as it was
// and says why. Qt's QSaveFile is not enough here: it reports success when the only failing
// write is its final flush, which is every file smaller than its buffer.
//
// The target is resolved first: a symbolic link is followed and its final target replaced
// (the link stays a link); a target that exists and is not a regular file (a folder, a named
// pipe, a device) is refused. A replaced file keeps its permission bits (and its owner, where
// the process may set it); a new one gets the usual 0666 less the umask.
//
// Plain C++ on POSIX, for the tools as well as the programs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Where an atomic save puts its bytes: the temporary file's descriptor. The real one buffers
// writes and hands them to the system on flush(); tests put their own in its place (see
// setSaveSinkFactory) to make one step fail.
class SaveSink {
public:
    virtual ~SaveSink() = default;
    // Takes the bytes (possibly only into a buffer). False with errno set on failure.
    virtual bool write(const char* data, std::size_t size) = 0;
    // Hands every buffered byte to the system. False with errno set on failure.
    virtual bool flush() = 0;
    // Flushes, then writes over bytes already written, from `offset`. False with errno set.
    virtual bool writeAt(std::int64_t offset, const char* data, std::size_t size) = 0;
    // Puts the file's bytes on the disk. False with errno set on failure.
    virtual bool sync() = 0;
    // The file's size as the system sees it; -1 with errno set on failure.
    virtual std::int64_t size() = 0;
};

// The sink the real saves use: a buffer in front of the descriptor (not owned).
std::unique_ptr<SaveSink> makeFileSaveSink(int fd);

// Makes the sink for a temporary file's descriptor. Empty: makeFileSaveSink.
using SaveSinkFactory = std::function<std::unique_ptr<SaveSink>(int fd)>;
// Replaces the factory for every later save in the process; tests only. Returns the old one.
SaveSinkFactory setSaveSinkFactory(SaveSinkFactory factory);
// The sink a save (or a copy through a temporary file) writes through: the factory's, else
// makeFileSaveSink.
std::unique_ptr<SaveSink> makeSaveSink(int fd);

class AtomicFile {
public:
    explicit AtomicFile(std::string targetPath);
    // Drops the temporary file unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Resolves the target and creates the temporary file beside it.
    bool open();
    bool isOpen() const { return m_fd >= 0; }

    // Appends bytes. After the first failure every further call fails.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Appends everything that can be read from `fd` (up to its end).
    bool copyFrom(int fd);
    // Writes over bytes already written (a count in a header, known only at the end); the
    // range must lie within written().
    bool overwrite(std::int64_t offset, const void* data, std::size_t size);

    // Flush, check, sync and check the size: every byte written so far is on the disk, and
    // only the rename of commit() is left to fail. A caller that must not act before its
    // record is safe (moving files a list names) calls this first. False (and the temporary
    // file gone) on failure.
    bool flushToDisk();
    // The same (without the sync when no file of that name exists yet), then the rename over
    // the target. False (and the
    // temporary file gone, the target untouched) on any failure.
    bool commit();
    // Drops the temporary file; the target is untouched.
    void discard();

    std::int64_t written() const { return m_written; }
    // What went wrong, as a sentence naming the file ("Cannot write /a/b: No space left on
    // device."); empty when nothing did.
    const std::string& error() const { return m_error; }
    // The same without the file: "No space left on device", "it is not a regular file".
    const std::string& reason() const { return m_reason; }

private:
    // error() becomes "<what> <target>: <reason>."
    bool fail(const std::string& what, const std::string& reason);
    // Flush and check the size; sync first when asked.
    bool settle(bool sync);
    // fail() with the current errno's text as the reason.
    bool failSystem(const std::string& what);

    std::string m_target;
    std::string m_resolved;
    std::string m_temporary;
    int m_fd = -1;
    std::unique_ptr<SaveSink> m_sink;
    std::int64_t m_written = 0;
    bool m_replacing = false; // a file of the target's name existed at open()
    bool m_failed = false;
    std::string m_error;
    std::string m_reason;
};

// The whole content in one call. False, with the reason in `error` when given, on failure.
bool saveFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The target a save of `path` would replace: symbolic links followed (up to 40), relative link
// targets taken against the link's folder. Empty, with the reason in `reason` ("it is a
// folder"), when the chain is too long or cannot be read, or when what it names exists and is
// not a regular file.
std::string resolveSaveTarget(const std::string& path, std::string* reason = nullptr);

} // namespace platform

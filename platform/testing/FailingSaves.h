#pragma once
// Test seams for saving: make every atomic save of the process fail at one step, or give a
// test a small file system of its own that it can fill to the last byte.
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::testing {

enum class SaveStep {
    Write,     // the write itself fails (after `afterBytes` bytes were taken)
    Flush,     // the bytes sit in the buffer; handing them to the system fails
    Sync,      // the sync to disk fails
    ShortFile, // every call succeeds, but the file on disk is shorter than what was written
};

// While alive, every atomic save in the process fails at `step` with "No space left on
// device" (the short file fails the size check instead).
class FailingSaves {
public:
    explicit FailingSaves(SaveStep step, std::size_t afterBytes = 0)
        : m_state(std::make_shared<State>())
    {
        m_state->step = step;
        m_state->afterBytes = afterBytes;
        m_previous = setSaveSinkFactory([state = m_state](int fd) -> std::unique_ptr<SaveSink> {
            ++state->sinks;
            return std::make_unique<Sink>(fd, state);
        });
    }
    ~FailingSaves() { setSaveSinkFactory(std::move(m_previous)); }
    FailingSaves(const FailingSaves&) = delete;
    FailingSaves& operator=(const FailingSaves&) = delete;

    // How many saves were attempted while this was alive.
    int saves() const { return m_state->sinks; }

private:
    struct State {
        SaveStep step = SaveStep::Write;
        std::size_t afterBytes = 0;
        std::atomic<int> sinks{0};
    };

    class Sink final : public SaveSink {
    public:
        Sink(int fd, std::shared_ptr<State> state) : m_fd(fd), m_real(makeFileSaveSink(fd)), m_state(std::move(state)) {}

        bool write(const char* data, std::size_t size) override
        {
            if (m_state->step == SaveStep::Write && m_taken + size > m_state->afterBytes) {
                const std::size_t part = m_state->afterBytes - m_taken;
                m_real->write(data, part);
                m_taken += part;
                errno = ENOSPC;
                return false;
            }
            m_taken += size;
            return m_real->write(data, size);
        }
        bool flush() override
        {
            if (m_state->step == SaveStep::Flush) {
                errno = ENOSPC;
                return false;
            }
            if (!m_real->flush())
                return false;
            if (m_state->step == SaveStep::ShortFile)
                return ::ftruncate(m_fd, static_cast<off_t>(m_taken / 2)) == 0;
            return true;
        }
        bool writeAt(std::int64_t offset, const char* data, std::size_t size) override
        {
            if (m_state->step == SaveStep::Flush) {
                errno = ENOSPC;
                return false;
            }
            return m_real->writeAt(offset, data, size);
        }
        bool sync() override
        {
            if (m_state->step == SaveStep::Sync) {
                errno = ENOSPC;
                return false;
            }
            return m_real->sync();
        }
        std::int64_t size() override { return m_real->size(); }

    private:
        int m_fd;
        std::unique_ptr<SaveSink> m_real;
        std::shared_ptr<State> m_state;
        std::size_t m_taken = 0;
    };

    std::shared_ptr<State> m_state;
    SaveSinkFactory m_previous;
};

// A tmpfs of a few pages mounted on a fresh folder for one test, unmounted when it goes.
// Mounting needs root (CAP_SYS_ADMIN); otherwise mounted() is false and skipReason() says why.
class SmallTmpfs {
public:
    explicit SmallTmpfs(std::size_t bytes = 64 * 1024)
    {
        std::string pattern = "/tmp/vorandel-tmpfs-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            m_skipReason = "cannot make a folder to mount on";
            return;
        }
        m_path = pattern;
        if (::geteuid() != 0) {
            m_skipReason = "mounting a small tmpfs needs root";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            m_skipReason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& skipReason() const { return m_skipReason; }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + '/' + name; }

    // Takes every free byte with a file of its own; true when the file system is full.
    bool fill() const
    {
        const int fd = ::open(file(".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        bool full = false;
        while (!full) {
            const ssize_t done = ::write(fd, block.data(), block.size());
            if (done < 0)
                full = errno == ENOSPC;
            if (done <= 0)
                break;
        }
        // The last partial page, byte by byte.
        while (full && ::write(fd, "f", 1) == 1) {
        }
        ::close(fd);
        return full;
    }

private:
    std::string m_path;
    std::string m_skipReason;
    bool m_mounted = false;
};

} // namespace platform::testing

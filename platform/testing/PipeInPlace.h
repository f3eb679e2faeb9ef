#pragma once
// A named pipe where a file should be (a profile, the key settings), for tests that show no
// program ever opens it. A pipe without a writer blocks whoever opens it for reading; here a
// guard thread stands ready as that writer: every open for reading lets the guard's own open
// return, the guard notes it and closes again, so the reader sees an empty file and goes on
// instead of hanging the test. A sound program never opens the pipe.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {

class PipeInPlace {
public:
    // Makes the pipe at `path` (and the folders above it) and starts the guard.
    explicit PipeInPlace(const QString& path) : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        // The guard and the stop reach the pipe itself through this descriptor, also after
        // something has replaced it at the path.
        m_node = m_made ? ::open(m_path.constData(), O_PATH | O_CLOEXEC) : -1;
        m_nodePath = "/proc/self/fd/" + QByteArray::number(m_node);
        if (m_node >= 0)
            m_guard = std::thread([this] { guard(); });
    }
    ~PipeInPlace()
    {
        if (m_guard.joinable()) {
            m_stop = true;
            // The guard waits in its open for writing: a reader of our own lets it return.
            const int reader = ::open(m_nodePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_guard.join();
            if (reader >= 0)
                ::close(reader);
        }
        if (m_node >= 0)
            ::close(m_node);
    }
    PipeInPlace(const PipeInPlace&) = delete;
    PipeInPlace& operator=(const PipeInPlace&) = delete;

    bool made() const { return m_made; }
    // Whether a pipe still stands at the path (nothing replaced or removed it).
    bool stillAPipe() const
    {
        struct stat info {};
        return ::lstat(m_path.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    }
    // Whether anything opened the pipe for reading.
    bool openedForReading() const { return m_opened; }

private:
    void guard()
    {
        while (!m_stop) {
            const int writer = ::open(m_nodePath.constData(), O_WRONLY | O_CLOEXEC);
            if (writer < 0)
                return;
            if (!m_stop)
                m_opened = true;
            ::close(writer);
        }
    }

    QByteArray m_path;
    bool m_made = false;
    int m_node = -1;
    QByteArray m_nodePath;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_guard;
};

} // namespace platform::testing

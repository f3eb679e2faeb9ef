#pragma once
// A named pipe in a test's own folder that nobody writes to: whatever opens it for reading the
// ordinary way waits for a writer for good. The code under test must refuse it at once. So that
// a fault fails the test instead of hanging it, a guard releases whatever still waits on the
// pipe once the test's patience (scaled by the build's time scale) has run out, by opening the
// pipe for writing and closing it again, over and over, until the pipe goes: a waiting open
// then returns and reads the end. Keep the pipe alive until whatever might wait on it is done
// (a window closed, a thread joined).
#include "platform/testing/Wait.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {

class NamedPipe {
public:
    explicit NamedPipe(const QString& path, std::chrono::milliseconds patience = kDefaultWait)
        : m_path(path), m_native(QFile::encodeName(path).toStdString())
    {
        m_made = ::mkfifo(m_native.c_str(), 0600) == 0;
        if (m_made)
            m_guard = std::thread([this, limit = scaled(patience)] { guard(limit); });
    }
    ~NamedPipe()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_gone = true;
        }
        m_changed.notify_all();
        if (m_guard.joinable())
            m_guard.join();
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool made() const { return m_made; }
    const QString& path() const { return m_path; }
    const std::string& nativePath() const { return m_native; }
    // Whether the guard found something still waiting on the pipe after the patience.
    bool released() const { return m_released.load(); }

private:
    void guard(std::chrono::milliseconds patience)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_changed.wait_for(lock, patience, [this] { return m_gone; }))
            return;
        while (!m_gone) {
            // Succeeds only while a reader has the pipe open (or waits in its open).
            const int writer = ::open(m_native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
                m_released = true;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_gone; });
        }
    }

    QString m_path;
    std::string m_native;
    bool m_made = false;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_gone = false;
    std::atomic<bool> m_released{false};
    std::thread m_guard;
};

} // namespace platform::testing

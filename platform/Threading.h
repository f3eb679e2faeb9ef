#pragma once
// How workers talk to windows: they never touch a widget; they post calls to the
// user-interface thread, or wait for one only when that thread cannot be waiting for them.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace platform {

// Runs `call` on the thread of `target` later (PostMessage). Dropped if target is gone.
template <class F>
void postTo(QObject* target, F&& call)
{
    QMetaObject::invokeMethod(target, std::forward<F>(call), Qt::QueuedConnection);
}

// Runs `call` on the thread of `target` and waits for it (SendMessage). Runs directly when
// already on that thread. Never use it while that thread may be waiting for the caller.
template <class F>
void callAndWait(QObject* target, F&& call)
{
    if (QThread::currentThread() == target->thread())
        call();
    else
        QMetaObject::invokeMethod(target, std::forward<F>(call), Qt::BlockingQueuedConnection);
}

// A sleep that Stop cuts short: the frame delay of the video workers.
class StopSleeper {
public:
    // Sleeps up to `duration`; false when stopped before or during the sleep.
    template <class Rep, class Period>
    bool sleepFor(std::chrono::duration<Rep, Period> duration)
    {
        std::unique_lock lock(m_mutex);
        return !m_stopped_cv.wait_for(lock, duration, [this] { return m_stopped; });
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_stopped_cv.notify_all();
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = false;
    }
    bool stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped_cv;
    bool m_stopped = false;
};

// Keeps the user-interface thread's events flowing until `done()` is true (used when a
// window waits for its worker, which may still post or send to it).
template <class Done>
void processEventsUntil(Done done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

} // namespace platform

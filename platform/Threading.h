#pragma once
// How workers talk to windows. A worker calls no widget's own functions (Qt allows those on
// the user-interface thread only): it hands a picture to a holder that keeps it under its own
// lock and asks the widget for a repaint (widgets/PictureHandOver.h), or posts a call to the
// user-interface thread. The one exception is that hand-over itself: a widget that keeps its
// picture in such a holder may offer functions that only change the held picture and ask for
// the repaint (a view area's presentFrame, the two-band meter's SetValue, a chart's
// AddPoint), each said to be callable from any thread; a worker may call those. Either way
// reaches the window only while it lives: its owner joins the workers before it goes. Waits
// that Stop must cut short go through a StopSleeper.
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

// How a StopSleeper wait ended.
enum class SleepEnd {
    Elapsed, // the whole duration passed
    Woken,   // wake() ended it early; the run goes on
    Stopped, // stop() ended it (or had been called before)
};

// A wait that Stop cuts short: the pacing waits of the workers (a sample's second, a
// frame-by-frame step). wake() ends a wait early without stopping the run.
class StopSleeper {
public:
    template <class Rep, class Period>
    SleepEnd waitFor(std::chrono::duration<Rep, Period> duration)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, duration, [this] { return m_stopped || m_wakePending; });
        if (m_stopped)
            return SleepEnd::Stopped;
        if (m_wakePending) {
            m_wakePending = false;
            return SleepEnd::Woken;
        }
        return SleepEnd::Elapsed;
    }
    // Sleeps up to `duration`; false when stopped before or during the sleep.
    template <class Rep, class Period>
    bool sleepFor(std::chrono::duration<Rep, Period> duration)
    {
        return waitFor(duration) != SleepEnd::Stopped;
    }
    // Ends every wait now and every later one at once, until reset().
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
    }
    // Ends the current wait early; when nobody waits, the next wait ends at once instead,
    // so a step asked for just before the worker starts waiting is not lost.
    void wake()
    {
        {
            std::lock_guard lock(m_mutex);
            m_wakePending = true;
        }
        m_cv.notify_all();
    }
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = false;
        m_wakePending = false;
    }
    bool stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopped = false;
    bool m_wakePending = false;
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

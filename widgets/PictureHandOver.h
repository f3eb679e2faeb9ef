#pragma once
// How a worker hands a picture to a window: the window keeps only the newest picture, under
// its own lock, and at most one repaint request is on its way at a time, so however fast the
// pictures come they never pile up in the event queue. Workers call in from their own
// threads and never wait for the window; the window paints from the picture on its thread.
#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

class QTimer;

namespace pictureHandOver {

struct RepaintOptions {
    // The part of the widget that is repainted; empty: all of it.
    QRect area{};
    // At least this long between two repaints (a picture is shown at most so often, however
    // fast they come); 0: each request repaints as soon as it arrives.
    std::chrono::milliseconds spacing{0};
    // What an arrived request does on the widget's thread in place of the repaint, when the
    // picture is shown elsewhere (handed on to a window that comes and goes).
    std::function<void()> handOn{};
};

// Asks a widget for one repaint from any thread, never more than one at a time: requests
// made while one is on its way are folded into it. The call is posted to the widget, so it
// runs on the widget's thread and is dropped when the widget goes first; a request made
// after the widget is gone posts nothing. The gate belongs to the widget (or to something the
// widget owns), and the widget's owner joins the workers that request before either goes.
class RepaintGate {
public:
    explicit RepaintGate(QWidget* widget, RepaintOptions options = {});
    ~RepaintGate();
    RepaintGate(const RepaintGate&) = delete;
    RepaintGate& operator=(const RepaintGate&) = delete;

    void request();
    // A repaint was asked for and has not been made yet.
    bool pending() const { return m_pending.load(); }
    // Widget's thread: repaints (or hands on) at once, past the gate and its spacing (a picture
    // taken away).
    void repaintNow();

private:
    void arrived();
    void repaint();

    QPointer<QWidget> m_widget;
    const RepaintOptions m_options;
    std::atomic<bool> m_pending{false};
    std::unique_ptr<QTimer> m_spacingTimer; // only with a spacing
    QElapsedTimer m_sinceRepaint;
};

// The newest picture a worker handed over (any copyable value: an image, an image with its
// count, a set of views), under its lock, with its repaint gate.
template <class Picture>
class NewestPicture {
public:
    explicit NewestPicture(QWidget* widget, RepaintOptions options = {}) : m_repaint(widget, options) {}
    NewestPicture(const NewestPicture&) = delete;
    NewestPicture& operator=(const NewestPicture&) = delete;

    // Any thread: runs change(Picture&) under the lock (it may reuse the picture's memory),
    // then asks for one repaint.
    template <class Change>
    void change(Change&& changing)
    {
        {
            std::lock_guard lock(m_lock);
            std::forward<Change>(changing)(m_picture);
        }
        m_repaint.request();
    }
    // Any thread: the picture replaced as a whole.
    void put(Picture picture)
    {
        change([&](Picture& kept) { kept = std::move(picture); });
    }

    // Runs read(const Picture&) under the lock and returns what it returns.
    template <class Read>
    auto read(Read&& reading) const -> std::invoke_result_t<Read, const Picture&>
    {
        std::lock_guard lock(m_lock);
        return std::forward<Read>(reading)(std::as_const(m_picture));
    }
    // A copy taken under the lock.
    Picture get() const
    {
        std::lock_guard lock(m_lock);
        return m_picture;
    }

    // Widget's thread: back to an empty picture, repainted at once.
    void clear()
    {
        {
            std::lock_guard lock(m_lock);
            m_picture = Picture{};
        }
        m_repaint.repaintNow();
    }

    bool repaintPending() const { return m_repaint.pending(); }

private:
    mutable std::mutex m_lock;
    Picture m_picture{};
    RepaintGate m_repaint;
};

} // namespace pictureHandOver

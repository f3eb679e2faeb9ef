#pragma once
// How a worker hands a picture to a window: the window keeps only the newest picture, under
// its own lock, and at most one repaint request is on its way at a time, so however fast the
// pictures come they never pile up in the event queue. Workers call in from their own
// threads and never wait for the window; the window paints from the picture on its thread.
// The same holder keeps the backing image of a widget that workers draw into (a meter, a
// strip chart), so a covered widget comes back whole.
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
// runs on the widget's thread, and is dropped when the widget goes first.
//
// The owners' rule, which every holder of a gate relies on: the gate belongs to the widget
// (or to something the widget owns), and the owner stops and joins every worker that may
// request before the gate or the widget goes. The gate cannot check this itself: a worker's
// request reads the gate and posts to the widget without a lock, so a request still running
// while they are destroyed would use them after their end. Within the rule the widget's
// pointer only guards what comes after the widget's end on its own thread: a request or
// repaintNow() made once the widget is gone, while the gate lives on, posts nothing.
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

// The format of the backing images that workers draw into and the window paints from.
inline constexpr QImage::Format kBackingFormat = QImage::Format_ARGB32_Premultiplied;
// A backing image of `size` in that format, filled with `fill`.
QImage filledImage(const QSize& size, const QColor& fill);

// The newest picture a worker handed over (any copyable value: an image, an image with its
// count, a set of views, the backing image of a widget that workers draw into), under its
// lock. Every change asks for one repaint, outside the lock: through the picture's own repaint
// gate on its widget, or, for a picture that is no widget's own (several that one window
// paints), through the change notice it was given. Workers may change it while its owner
// keeps RepaintGate's rule: they are joined before the picture goes.
template <class Picture>
class NewestPicture {
public:
    using ChangeNotice = std::function<void()>;

    explicit NewestPicture(QWidget* widget, RepaintOptions options = {}) : m_repaint(std::in_place, widget, options) {}
    // Starting from `first` (a filled backing image).
    NewestPicture(QWidget* widget, Picture first, RepaintOptions options = {})
        : m_picture(std::move(first)), m_repaint(std::in_place, widget, options)
    {
    }
    // Without a gate of its own: `changed` (which may be empty) is called after every change,
    // outside the lock, on the changing thread.
    NewestPicture(Picture first, ChangeNotice changed) : m_picture(std::move(first)), m_changed(std::move(changed)) {}
    NewestPicture(const NewestPicture&) = delete;
    NewestPicture& operator=(const NewestPicture&) = delete;

    // Any thread: runs change(Picture&) under the lock (it may reuse the picture's memory,
    // draw into it, or keep beside it what lives under the same lock), then asks for one
    // repaint. Returns what the change returns.
    template <class Change>
    auto change(Change&& changing) -> std::invoke_result_t<Change, Picture&>
    {
        using Result = std::invoke_result_t<Change, Picture&>;
        if constexpr (std::is_void_v<Result>) {
            {
                std::lock_guard lock(m_lock);
                std::forward<Change>(changing)(m_picture);
            }
            changed();
        } else {
            Result result = [&] {
                std::lock_guard lock(m_lock);
                return std::forward<Change>(changing)(m_picture);
            }();
            changed();
            return result;
        }
    }
    // Any thread: the picture replaced as a whole.
    void put(Picture picture)
    {
        change([&](Picture& kept) { kept = std::move(picture); });
    }

    // Runs read(const Picture&) under the lock and returns what it returns; no repaint.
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

    // An image: a deep copy taken under the lock, so the drawing thread never has to copy
    // the image it draws into because a reader still shares it.
    QImage copy() const
        requires std::is_same_v<Picture, QImage>
    {
        return read([](const QImage& image) { return image.copy(); });
    }
    // An image, widget's thread: paints it with its top-left corner at `at`, under the lock.
    void paint(QPainter& painter, const QPointF& at = {}) const
        requires std::is_same_v<Picture, QImage>
    {
        read([&](const QImage& image) { painter.drawImage(at, image); });
    }

    // Widget's thread: back to an empty picture, repainted at once.
    void clear()
    {
        {
            std::lock_guard lock(m_lock);
            m_picture = Picture{};
        }
        if (m_repaint)
            m_repaint->repaintNow();
        else
            changed();
    }

    bool repaintPending() const { return m_repaint && m_repaint->pending(); }

private:
    void changed()
    {
        if (m_repaint)
            m_repaint->request();
        else if (m_changed)
            m_changed();
    }

    mutable std::mutex m_lock;
    Picture m_picture{};
    std::optional<RepaintGate> m_repaint; // none: m_changed tells of changes
    ChangeNotice m_changed;
};

} // namespace pictureHandOver

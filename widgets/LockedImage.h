#pragma once
// The picture of a widget that more than one thread draws: a backing image under its own
// lock, and the strip charts' scroll (an area of the image moved left, the uncovered strip
// filled). Workers draw into the image; the user-interface thread paints from it, so a
// covered widget comes back whole. Its change notice is usually the widget's RepaintGate
// (widgets/PictureHandOver.h).
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

class QPainter;

namespace rtChartFramework {

// Moves the pixels of `area` `dx` pixels to the left: its leftmost dx columns drop out and
// the dx columns at its right are filled with `fill`. Pixels outside the area stay as they
// are; the area is clipped to the image. dx of the area's width or more fills it all; dx of
// 0 or less changes nothing. Works on every 32-bit image format.
void scrollLeft(QImage& image, const QRect& area, int dx, const QColor& fill);

// An image with its lock. draw() runs under the lock and then calls the change notice (for
// a widget: its repaint gate); read(), paint() and copy() read under the same lock. What a
// drawing keeps beside the image (a chart's last point) may live under the lock too: change
// it only inside draw() and look at it only inside read().
class LockedImage {
public:
    using ChangeNotice = std::function<void()>;
    static constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

    // A `size` image filled with `fill`. The notice is called after every draw, outside the
    // lock, on the drawing thread.
    LockedImage(const QSize& size, const QColor& fill, ChangeNotice changed = {});
    LockedImage(const LockedImage&) = delete;
    LockedImage& operator=(const LockedImage&) = delete;

    // Runs draw(QImage&) under the lock and returns what it returns.
    template <class Draw>
    auto draw(Draw&& drawing) -> std::invoke_result_t<Draw, QImage&>
    {
        using Result = std::invoke_result_t<Draw, QImage&>;
        if constexpr (std::is_void_v<Result>) {
            {
                std::lock_guard lock(m_lock);
                std::forward<Draw>(drawing)(m_image);
            }
            notify();
        } else {
            Result result = [&] {
                std::lock_guard lock(m_lock);
                return std::forward<Draw>(drawing)(m_image);
            }();
            notify();
            return result;
        }
    }

    // Runs read(const QImage&) under the lock, without a change notice.
    template <class Read>
    auto read(Read&& reading) const -> std::invoke_result_t<Read, const QImage&>
    {
        std::lock_guard lock(m_lock);
        return std::forward<Read>(reading)(std::as_const(m_image));
    }

    // Draws the image with its top-left corner at `at` (user-interface thread).
    void paint(QPainter& painter, const QPointF& at = {}) const;
    // A deep copy taken under the lock.
    QImage copy() const;
    QSize size() const { return m_size; }

private:
    void notify() const
    {
        if (m_changed)
            m_changed();
    }

    const QSize m_size;
    mutable std::mutex m_lock;
    QImage m_image;
    ChangeNotice m_changed;
};

} // namespace rtChartFramework

#include "widgets/PictureHandOver.h"

#include "platform/Threading.h"

#include <QTimer>

#include <algorithm>

namespace pictureHandOver {

RepaintGate::RepaintGate(QWidget* widget, RepaintOptions options) : m_widget(widget), m_options(options)
{
    if (m_options.spacing.count() > 0) {
        m_spacingTimer = std::make_unique<QTimer>();
        m_spacingTimer->setSingleShot(true);
        QObject::connect(m_spacingTimer.get(), &QTimer::timeout, m_spacingTimer.get(), [this] { repaint(); });
    }
    m_sinceRepaint.start();
}

RepaintGate::~RepaintGate() = default;

void RepaintGate::request()
{
    if (m_pending.exchange(true))
        return;
    // The owners' rule (see the header) keeps the widget from going between this check and
    // the post while a worker may request: the check itself only sees a widget that went
    // before the request was made.
    QWidget* widget = m_widget.data();
    if (!widget)
        return;
    platform::postTo(widget, [this] { arrived(); });
}

void RepaintGate::arrived()
{
    if (!m_spacingTimer) {
        repaint();
        return;
    }
    // Requests stay folded until the spaced repaint is made.
    if (!m_spacingTimer->isActive())
        m_spacingTimer->start(std::max<qint64>(0, m_options.spacing.count() - m_sinceRepaint.elapsed()));
}

void RepaintGate::repaint()
{
    // Cleared before the update, so a change made after this point asks again.
    m_pending.store(false);
    m_sinceRepaint.restart();
    repaintNow();
}

void RepaintGate::repaintNow()
{
    QWidget* widget = m_widget.data();
    if (!widget)
        return;
    if (m_options.handOn) {
        m_options.handOn();
        return;
    }
    if (m_options.area.isEmpty())
        widget->update();
    else
        widget->update(m_options.area);
}

QImage filledImage(const QSize& size, const QColor& fill)
{
    QImage image(size, kBackingFormat);
    image.fill(fill);
    return image;
}

} // namespace pictureHandOver

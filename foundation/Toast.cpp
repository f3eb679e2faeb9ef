/*
 * Shows a frameless, modal grey dialog with one line of text and closes it from a timer. When a UI
 * hook is installed, the text and duration go to the hook instead and nothing is shown.
 */
#include "foundation/Toast.h"

#include "platform/Startup.h"
#include "platform/TextDraw.h"
#include "platform/UiHooks.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <cmath>

namespace {
// A point font of 10 points on a 96 DPI screen is 13 pixels high.
QFont toastFont(const char* family)
{
    QFont font(family);
    // 100 tenths is 10 points, and 10 * 96 / 72 = 13.33, rounded to 13 pixels.
    font.setPixelSize(static_cast<int>(std::lround(Toast::kFontSizeTenths / 10.0 * 96.0 / 72.0)));
    return font;
}
} // namespace

Toast::Toast(const QString& text, double seconds, QWidget* askingWindow)
    : QDialog(platform::mainWindow() ? platform::mainWindow() : askingWindow,
              Qt::Dialog | Qt::FramelessWindowHint),
      m_text(text), m_durationMs(static_cast<int>(std::lround(seconds * 1000.0))), m_asking(askingWindow)
{
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(220, 220, 220));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(WindowSizeFor(m_text));
}

Toast::~Toast() = default;

QSize Toast::WindowSizeFor(const QString& text)
{
    const QFontMetrics metrics(toastFont("Helvetica"));
    return QSize(metrics.horizontalAdvance(text) + 40, metrics.height() + 30);
}

int Toast::DoModal()
{
    if (platform::UiHook* hook = platform::uiHook()) {
        hook->toast(m_text, m_durationMs);
        return 0;
    }
    // The timer is started before exec() so that it fires inside the dialog's loop. A negative
    // duration is clamped to 0, which closes the toast as soon as the loop runs.
    m_timerId = startTimer(std::max(0, m_durationMs));
    exec();
    return 0;
}

void Toast::Show(const QString& text, double seconds, QWidget* askingWindow)
{
    // Built on the stack, so it lives only until DoModal returns.
    Toast toast(text, seconds, askingWindow);
    toast.DoModal();
}

void Toast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(toastFont("Arial"));
    painter.setPen(Qt::black);
    platform::drawTextTopLeft(painter, QPointF(15, 15), m_text);
}

void Toast::timerEvent(QTimerEvent* event)
{
    // Any timer ends the toast.
    killTimer(event->timerId());
    m_timerId = 0;
    // done(0) ends exec(), so DoModal and Show return.
    done(0);
}

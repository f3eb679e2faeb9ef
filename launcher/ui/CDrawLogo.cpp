#include "launcher/ui/CDrawLogo.h"

#include "launcher/core/BarPosition.h"
#include "launcher/ui/Artwork.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

CDrawLogo::CDrawLogo(int showMs)
    // Not transparent for input: the window system would hand a click on the logo to the bar
    // beneath it, which would start the program under the pointer.
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    launcher::registerArtwork();
    m_logo = QPixmap(QStringLiteral(":/launcher/150.png"));
    setObjectName(QStringLiteral("CDrawLogo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(320, 240);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(launcher::splashPosition(screen->geometry()));

    m_timer.setSingleShot(true);
    m_timer.setInterval(showMs);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
}

void CDrawLogo::expireNow()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        close();
    }
}

void CDrawLogo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_timer.isActive())
        m_timer.start();
}

void CDrawLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_logo);
}

// The logo takes the mouse and does nothing with it.
void CDrawLogo::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CDrawLogo::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CDrawLogo::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

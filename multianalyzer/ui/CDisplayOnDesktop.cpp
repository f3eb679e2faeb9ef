/*
 * Implements the desktop overlay. ShowLines redraws one frame's lines into an off-screen ARGB
 * image and asks for a repaint, and paintEvent copies that image onto the translucent window as it
 * stands. The three mouse handlers move the window together: the press remembers where the left
 * button grabbed it, each move shifts the window by the pointer's offset from that point, and the
 * release ends the drag.
 */
#include "multianalyzer/ui/CDisplayOnDesktop.h"

#include "platform/TextDraw.h"

#include <QMouseEvent>
#include <QPainter>

namespace nimbrel {
namespace {

constexpr int kLineSpacing = 12;
constexpr int kTextLeft = 29;
constexpr int kTextTop = 18;
constexpr int kDotLeft = 15;
constexpr int kDotTop = 19;
constexpr int kDotSize = 10;

// Unpacks a colour stored as 0x00BBGGRR, with red in the low byte, green in the next and blue in
// the third.
QColor fromColorRef(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace

QPoint CDisplayOnDesktop::placeFor(const QWidget& mainWindow)
{
    return mainWindow.frameGeometry().topLeft() + QPoint(7, 30);
}

CDisplayOnDesktop::CDisplayOnDesktop(const QPoint& position, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied),
      m_lineFont(platform::pointFont(QStringLiteral("Arial Nova Cond"), 8))
{
    m_lineFont.setWeight(QFont::DemiBold); // 600
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    // Starting transparent means a new overlay shows nothing until the first ShowLines.
    m_image.fill(Qt::transparent);
    move(position);
    show();
}

void CDisplayOnDesktop::ShowLines(const OverlayLines& lines)
{
    // Clearing first makes each call replace the previous frame's lines rather than draw over
    // them.
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    painter.setFont(m_lineFont);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int offset = kLineSpacing * static_cast<int>(i);
        if (kTextTop + offset >= kHeight)
            break; // the rest lies below the overlay
        const OverlayLine& line = lines[i];
        painter.setPen(line.white ? QColor(255, 255, 255) : QColor(3, 3, 3));
        platform::drawTextTopLeft(painter, QPointF(kTextLeft, kTextTop + offset), line.text);
        // The pen is dropped so that the dot is a filled circle with no outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fromColorRef(line.dotColour));
        painter.drawEllipse(QRect(kDotLeft, kDotTop + offset, kDotSize, kDotSize));
        painter.setBrush(Qt::NoBrush);
    }
    painter.end();
    update();
}

void CDisplayOnDesktop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces the window's pixels, alpha included, instead of blending over them, so
    // the transparent parts of the image stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_image);
}

void CDisplayOnDesktop::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The grab point is in widget coordinates; mouseMoveEvent keeps that point under the pointer.
    m_grab = event->position().toPoint();
    m_dragging = true;
    setCursor(Qt::SizeAllCursor);
}

void CDisplayOnDesktop::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // For example, grabbed at (50, 40) with the pointer now at (55, 38) in the widget, the window
    // moves by (+5, -2).
    move(pos() + event->position().toPoint() - m_grab);
}

void CDisplayOnDesktop::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    setCursor(Qt::ArrowCursor);
}

} // namespace nimbrel

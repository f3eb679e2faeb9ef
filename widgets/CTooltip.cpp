/*
 * Builds the hover popup. BuildOutline traces a rounded-rectangle polygon that becomes the window
 * mask. The constructor places a frameless tool window beside the pointer without activating it
 * and shows it. paintEvent fills the pale background and draws the text on one clipped line.
 */
#include "widgets/CTooltip.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <algorithm>
#include <cmath>

std::vector<QPoint> BuildOutline(int width, int height)
{
    constexpr double r = 8;
    const double w = width, h = height;
    std::vector<QPoint> outline;
    outline.reserve(33);
    const auto add = [&](double x, double y) { outline.emplace_back(static_cast<int>(x), static_cast<int>(y)); };
    // Each corner adds eight points at whole-pixel steps along a circle of radius 8, truncated to
    // integers; for the top-left, i = 0 gives (0, 8) and i = 7 gives (4, 1).
    for (int i = 0; i < 8; ++i) // top-left arc
        add(r - std::sqrt(r * r - i * i), r - i);
    for (int j = 0; j < 8; ++j) { // top-right arc
        const double c = r - j;
        add(w - r + std::sqrt(r * r - c * c), j);
    }
    for (int j = 0; j < 8; ++j) // right-bottom arc
        add(w - r + std::sqrt(r * r - j * j), h - r + j);
    for (int j = 0; j < 8; ++j) // bottom-left arc
        add(r - j, h - r + std::sqrt(r * r - j * j));
    // Four corners of eight points plus this one make 33; it returns to the left edge one pixel
    // above the last bottom-left point.
    add(0, outline.back().y() - 1); // closing point
    return outline;
}

CTooltip::CTooltip(const QString& text, int width) : CTooltip(text, width, QCursor::pos()) {}

CTooltip::CTooltip(const QString& text, int width, const QPoint& pointer)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_text(text)
{
    // A width below 1 is raised to 1, so the geometry and the outline keep a positive width.
    width = std::max(width, 1);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(pointer.x() + 12, pointer.y() + 10, width, kHeight);
    const std::vector<QPoint> outline = BuildOutline(width, kHeight);
    setMask(QRegion(QPolygon(QList<QPoint>(outline.begin(), outline.end())), Qt::WindingFill));
    show();
}

CTooltip::~CTooltip() = default;

QFont CTooltip::textFont()
{
    QFont font("Segoe UI");
    font.setPointSize(7);
    return font;
}

void CTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
    painter.setFont(textFont());
    painter.setPen(Qt::black);
    // Left and top aligned, one line, cut at the rectangle (3, 4) - (width + 3, 24).
    const QRect textRect(3, 4, width(), kHeight);
    painter.setClipRect(textRect);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
}

void CTooltip::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

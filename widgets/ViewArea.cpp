#include "widgets/ViewArea.h"

#include "platform/Threading.h"

#include <QPainter>

#include <cstring>

CViewArea::CViewArea(const QSize& size, QWidget* parent) : QWidget(parent)
{
    setFixedSize(size);
    // Before the first frame the dialog's background shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CViewArea::presentFrame(const cv::Mat& bgra)
{
    if (bgra.empty() || bgra.type() != CV_8UC4)
        return;
    {
        std::lock_guard lock(m_lock);
        copyFrame(bgra, m_image);
        if (m_repaintPending)
            return;
        m_repaintPending = true;
    }
    platform::postTo(this, [this] {
        {
            std::lock_guard lock(m_lock);
            m_repaintPending = false;
        }
        update();
    });
}

void CViewArea::copyFrame(const cv::Mat& bgra, QImage& image)
{
    if (image.size() != QSize(bgra.cols, bgra.rows) || image.format() != QImage::Format_RGB32)
        image = QImage(bgra.cols, bgra.rows, QImage::Format_RGB32);
    // Blue, green, red, fourth byte: the byte order of Format_RGB32 in memory.
    const std::size_t rowBytes = std::size_t(bgra.cols) * 4;
    for (int y = 0; y < bgra.rows; ++y)
        std::memcpy(image.scanLine(y), bgra.ptr(y), rowBytes);
}

QImage CViewArea::currentImage() const
{
    std::lock_guard lock(m_lock);
    return m_image.copy();
}

void CViewArea::paintEvent(QPaintEvent*)
{
    std::lock_guard lock(m_lock);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
}

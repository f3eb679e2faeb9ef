/*
 * Keeps the newest BGRA frame as a Format_RGB32 image in the hand-over member: presentFrame writes
 * it from any thread through change(), while currentImage and paintEvent read it through read().
 */
#include "widgets/ViewArea.h"

#include <QPainter>

#include <cstring>

CViewArea::CViewArea(const QSize& size, QWidget* parent) : QWidget(parent), m_image(this)
{
    setFixedSize(size);
    // Before the first frame the dialog's background shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CViewArea::presentFrame(const cv::Mat& bgra)
{
    // Empty frames and frames of any type other than four 8-bit channels are dropped, and the last
    // image stays shown.
    if (bgra.empty() || bgra.type() != CV_8UC4)
        return;
    m_image.change([&](QImage& image) { copyFrame(bgra, image); });
}

void CViewArea::copyFrame(const cv::Mat& bgra, QImage& image)
{
    // A new image is made only when the size or format differs, so frames of the same size reuse
    // its memory.
    if (image.size() != QSize(bgra.cols, bgra.rows) || image.format() != QImage::Format_RGB32)
        image = QImage(bgra.cols, bgra.rows, QImage::Format_RGB32);
    // Blue, green, red, fourth byte: the byte order of Format_RGB32 in memory.
    const std::size_t rowBytes = std::size_t(bgra.cols) * 4;
    // Rows are copied one at a time because a Mat's rows can lie further apart than cols * 4
    // bytes.
    for (int y = 0; y < bgra.rows; ++y)
        std::memcpy(image.scanLine(y), bgra.ptr(y), rowBytes);
}

QImage CViewArea::currentImage() const
{
    return m_image.read([](const QImage& image) { return image.copy(); });
}

void CViewArea::paintEvent(QPaintEvent*)
{
    m_image.read([this](const QImage& image) {
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image);
    });
}

#pragma once
// A video view of the detecting programs: paints the last image handed to it. A worker hands
// images over from its own thread; at most one repaint is pending per view, so frames never
// pile up in the event queue.
#include "widgets/PictureHandOver.h"

#include <QImage>
#include <QWidget>

#include <opencv2/core.hpp>

class CViewArea : public QWidget {
    Q_OBJECT
public:
    CViewArea(const QSize& size, QWidget* parent);

    // Callable from any thread: copies the BGRA image and asks for one repaint.
    void presentFrame(const cv::Mat& bgra);
    // The image shown now (a copy; null before the first frame).
    QImage currentImage() const;
    // The hand-over itself: the BGRA pixels into `image` as Format_RGB32, reusing its memory.
    static void copyFrame(const cv::Mat& bgra, QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Format_RGB32: the views' fourth byte is 0 and must not hide the marks.
    pictureHandOver::NewestPicture<QImage> m_image;
};

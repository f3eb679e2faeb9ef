#pragma once
// Small helpers for the widget tests: pixels of a grabbed widget, and quiet offscreen runs.
#include <QImage>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>

inline QImage grabImage(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Ink: a pixel below this grey level (qGray).
inline constexpr int kDarkGrey = 110;
inline bool isDark(QRgb pixel) { return qGray(pixel) < kDarkGrey; }

// The left-most column and top-most row holding a dark pixel (the image size when none).
inline QPoint inkTopLeft(const QImage& image)
{
    int left = image.width(), top = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isDark(image.pixel(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    return {left, top};
}

// The offscreen platform warns about every top-level mask and raise; many tooltips in a row
// would flood the log.
class QuietOffscreenWarnings {
public:
    QuietOffscreenWarnings() { s_previous = qInstallMessageHandler(&handler); }
    ~QuietOffscreenWarnings() { qInstallMessageHandler(s_previous); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith("This plugin does not support"))
            return;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

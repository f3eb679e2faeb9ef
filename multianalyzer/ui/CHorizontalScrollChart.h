#pragma once
// One slot's strip chart of detection level weights. It is no widget: it draws into a
// locked backing image that covers the chart's place in the main window, and the window
// paints that image. Each value is joined to the last by a line in the series colour and
// marked with a dot, 10 pixels further right; once the right end is reached, every value
// scrolls the chart 10 pixels to the left. AddValue runs on the run's thread, SetColor and
// Reset on the window's; the image's lock serialises them and the window's painting.
#include "multianalyzer/core/ColourTable.h"
#include "multianalyzer/core/ValueChart.h"
#include "widgets/PictureHandOver.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>

class QPainter;

class CHorizontalScrollChart : public nimbrel::ValueChart {
public:
    // Called after every change of the image, on the thread that made it.
    using Changed = pictureHandOver::NewestPicture<QImage>::ChangeNotice;

    // `rect` is the chart's area in the window (x, y, width, height); values from `minimum`
    // to `maximum` span its height.
    CHorizontalScrollChart(const QRect& rect, float minimum, float maximum, nimbrel::ColorRef colour,
                           Changed changed = {});

    // Plots one value (any thread). A value outside the range is drawn at its nearer end,
    // NaN at the minimum.
    void AddValue(double value) override;
    // The lines and dots drawn from now on take the colour; those drawn keep theirs.
    void SetColor(nimbrel::ColorRef colour);
    // A white chart whose next value starts again at the left, in the given colour
    // (user-interface thread).
    void Reset(nimbrel::ColorRef colour);

    // Where the image lies in the window: the chart's white background and its scroll
    // rectangle with the three border rows above, (x - 2, y - 2, width + 16, height + 6).
    QRect imageRect() const { return m_imageRect; }
    // Draws the image at its place; nothing before the first Reset (user-interface thread).
    void paint(QPainter& painter) const;
    QImage image() const { return m_image.copy(); }
    bool wasReset() const { return m_wasReset; }

    static constexpr int kStep = 10;
    static constexpr QRgb kBorderColour = 0xFFE9967A;
    static constexpr QRgb kBaseColour = 0xFFC0C0C0;

private:
    // A painter on the image that draws in window coordinates, pixel centres on whole
    // numbers, antialiased.
    void beginPainting(QPainter& painter, QImage& image) const;

    const QRect m_rect;
    const QRect m_imageRect;
    const QRect m_scrollRect; // in the window: x, y to x + width + 14, y + height + 4 (exclusive)
    const float m_minimum;
    const float m_maximum;
    const float m_scale; // value units per pixel

    // Guarded by the image's lock.
    pictureHandOver::NewestPicture<QImage> m_image;
    QColor m_series;
    QPointF m_previous;

    bool m_wasReset = false; // user-interface thread only
};

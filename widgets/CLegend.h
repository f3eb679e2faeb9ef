#pragma once
// The series names beside markers in the palette colours: a vertical list or one row.
#include "platform/WinRect.h"

#include <QFont>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace rtChartFramework {

// Where one entry's marker (10 x 10) and text go.
struct LegendPlace {
    QPointF marker;
    QPointF text;
};

// Entry places for the given measured text widths: vertical (orientation 2) one entry every
// 17 pixels, otherwise one row in which each entry advances by its whole text width + 14.
std::vector<LegendPlace> legendLayout(int orientation, const std::vector<double>& textWidths);

class CLegend : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 1026;
    static constexpr int kVertical = 2;
    static constexpr int kCircle = 1;
    static constexpr int kCapacity = 12;

    // Two entries (fewer when fewer names are given), vertical, circle markers, 10-pixel font.
    CLegend(const platform::WinRect& rect, const QStringList& names, QWidget* parent);
    ~CLegend() override;

    int count() const { return m_count; }
    int orientation() const { return m_orientation; }
    int marker() const { return m_marker; }
    const QStringList& names() const { return m_names; }
    // "Segoe UI" of the legend's font size in pixels.
    QFont textFont() const;
    // The text drawn for an entry: the name after one blank.
    static QString entryText(const QString& name) { return ' ' + name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count = 2;
    int m_orientation = kVertical;
    int m_marker = kCircle;
    int m_fontSize = 10;
    QStringList m_names;
};

} // namespace rtChartFramework

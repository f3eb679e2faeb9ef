#pragma once
// The texts the main window paints itself: the title of each strip chart and the captions
// above each slot's row. A plain list, so that what is painted where can be read without
// looking at pixels.
#include <QPoint>
#include <QString>

#include <vector>

namespace nimbrel {

struct WindowLabel {
    QString text;
    QPoint topLeft;

    bool operator==(const WindowLabel&) const = default;
};

// Every label, slot by slot: the chart's title, then "Cascade", "Scale Factor", "Neighbors".
std::vector<WindowLabel> windowLabels();

} // namespace nimbrel

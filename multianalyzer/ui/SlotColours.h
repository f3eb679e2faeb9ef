#pragma once
// The slot colours as the windows paint them.
#include "multianalyzer/core/ColourTable.h"

#include <QColor>

namespace nimbrel::ui {

// The opaque colour of a COLORREF 0x00BBGGRR.
inline QColor fromColorRef(ColorRef colour) { return QColor(redOf(colour), greenOf(colour), blueOf(colour)); }

// The display colour of a colour index.
inline QColor displayColour(int colourIndex) { return fromColorRef(slotColour(colourIndex).display); }

} // namespace nimbrel::ui

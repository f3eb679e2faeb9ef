#pragma once
// The row selection images of Fallowin, 26 x 25: 134 an empty black circle, 135 the same
// circle with a check mark.
#include <QPixmap>

namespace fallowin {
QPixmap selectionImage(bool selected);
} // namespace fallowin

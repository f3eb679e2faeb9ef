#pragma once
// The 16 x 16 images of the Start and Stop buttons that the detecting programs create at run
// time: a green disc with a white plus, a red disc with a white cross, drawn smooth-edged on
// a transparent ground.
#include <QPixmap>

namespace widgets {

inline constexpr int kButtonImageSize = 16;

QPixmap startButtonImage();
QPixmap stopButtonImage();

} // namespace widgets

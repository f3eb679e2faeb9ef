#pragma once
// Control ids become object names, so tests and tools find every control by its id.
#include <QString>

class QWidget;

namespace platform {

// The name a new control with this id gets in this window: "1024" for the first,
// then "1024-2", "1024-3" … in creation order.
QString controlName(const QWidget* window, int id);

// Names the control by its id (see controlName) within the control's top-level window,
// or within `window` when given.
void setControlId(QWidget* control, int id, const QWidget* window = nullptr);

} // namespace platform

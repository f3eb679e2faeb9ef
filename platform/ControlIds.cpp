/*
 * Derives a control's object name from its id, counting the widgets of the window that already use
 * that id, so that a repeated id gets a numbered suffix.
 */
#include "platform/ControlIds.h"

#include <QWidget>

namespace platform {

QString controlName(const QWidget* window, int id)
{
    const QString base = QString::number(id);
    if (!window)
        return base;
    int taken = 0;
    const auto children = window->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        const QString name = child->objectName();
        if (name == base || name.startsWith(base + '-'))
            ++taken;
    }
    if (window->objectName() == base)
        ++taken;
    // With "7" and "7-2" taken, taken is 2 and the name becomes "7-3".
    return taken == 0 ? base : base + '-' + QString::number(taken + 1);
}

void setControlId(QWidget* control, int id, const QWidget* window)
{
    if (!window)
        window = control->parentWidget() ? control->parentWidget()->window() : nullptr;
    // The control is already a child of the window, so its old name is cleared first; otherwise it
    // would count against itself.
    control->setObjectName(QString());
    control->setObjectName(controlName(window, id));
}

} // namespace platform

#include "filetools/DialogControls.h"

#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/UiHooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace filetools {

QLabel* addLabel(QWidget* dialog, const QString& text, int x, int y, int width, int height)
{
    auto* label = new QLabel(text, dialog);
    label->setGeometry(platform::dluRect(x, y, width, height));
    return label;
}

QLineEdit* addEdit(QWidget* dialog, int id, int x, int y, int width, int height)
{
    auto* edit = new QLineEdit(dialog);
    platform::setControlId(edit, id, dialog);
    edit->setGeometry(platform::dluRect(x, y, width, height));
    return edit;
}

QPushButton* addButton(QWidget* dialog, int id, const QString& text, int x, int y, int width, int height)
{
    auto* button = new QPushButton(text, dialog);
    platform::setControlId(button, id, dialog);
    button->setGeometry(platform::dluRect(x, y, width, height));
    button->setAutoDefault(false);
    return button;
}

void pickFolder(QWidget* parent, const QString& caption, QString& folder, QLineEdit* edit)
{
    const QString chosen = platform::askExistingFolder(parent, caption, folder);
    if (chosen.isEmpty())
        return;
    folder = chosen;
    edit->setText(chosen);
}

} // namespace filetools

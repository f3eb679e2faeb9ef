/*
 * Creates labels, line edits and push buttons as children of a dialog, each placed by turning
 * dialog units into a pixel rectangle, and fills a folder edit from the folder picker.
 */
#include "filetools/DialogControls.h"

#include "platform/ControlIds.h"
#include "platform/DialogUnits.h"
#include "platform/UiHooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace filetools {

QLabel* addLabel(QWidget* dialog, const QString& text, int x, int y, int width, int height)
{
    auto* label = new QLabel(text, dialog);
    // The place is computed in dialog units first, so only the width can grow; height and position
    // stay as given.
    QRect place = platform::dluRect(x, y, width, height);
    // Our font runs a little wider than the dialog font the places were made for: a label
    // grows to its text rather than cutting it.
    place.setWidth(std::max(place.width(), label->sizeHint().width()));
    label->setGeometry(place);
    return label;
}

QLineEdit* addEdit(QWidget* dialog, int id, int x, int y, int width, int height)
{
    auto* edit = new QLineEdit(dialog);
    // Ids are set before placing, so each control carries its id from the start.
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
    // An empty answer means the picker was cancelled: `folder` and the edit keep what they had.
    if (chosen.isEmpty())
        return;
    folder = chosen;
    edit->setText(chosen);
}

} // namespace filetools

#pragma once
// The controls of the list tools' dialogs, placed in dialog units and named by their ids.
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace filetools {

QLabel* addLabel(QWidget* dialog, const QString& text, int x, int y, int width, int height);
QLineEdit* addEdit(QWidget* dialog, int id, int x, int y, int width, int height);
// A push button that never becomes the default by gaining focus.
QPushButton* addButton(QWidget* dialog, int id, const QString& text, int x, int y, int width, int height);

// Shows the folder picker; a confirmed folder replaces `folder` and is shown in `edit`.
// Cancel changes nothing.
void pickFolder(QWidget* parent, const QString& caption, QString& folder, QLineEdit* edit);

} // namespace filetools

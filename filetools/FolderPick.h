#pragma once
// The folder picker of the list tools' dialogs.
#include <QString>

class QLineEdit;
class QWidget;

namespace filetools {

// Shows the folder picker; a confirmed folder replaces `folder` and is shown in `edit`.
// Cancel changes nothing.
void pickFolder(QWidget* parent, const QString& caption, QString& folder, QLineEdit* edit);

} // namespace filetools

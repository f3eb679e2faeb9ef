/*
 * Asks for an existing folder, starting at the current one, and unless cancelled stores and shows
 * the choice.
 */
#include "filetools/FolderPick.h"

#include "platform/UiHooks.h"

#include <QLineEdit>

namespace filetools {

void pickFolder(QWidget* parent, const QString& caption, QString& folder, QLineEdit* edit)
{
    const QString chosen = platform::askExistingFolder(parent, caption, folder);
    if (chosen.isEmpty())
        return;
    folder = chosen;
    edit->setText(chosen);
}

} // namespace filetools

/*
 * Runs the Output File command in a fixed order: it checks the project name and the rows, then
 * asks for a folder, then writes the list and shows the result as a toast. Every refusal comes
 * before the folder dialog, so a list that cannot be written never makes the operator pick a
 * folder first.
 */
#include "selector/ui/OutputFileCommand.h"

#include "foundation/Toast.h"
#include "selector/core/OutputList.h"
#include "selector/ui/CGetOutputDirectory.h"

namespace selector {

bool OnOutputFile(QWidget* parent, const QString& projectName, const std::vector<ImageRow>& rows)
{
    if (projectName.isEmpty()) {
        Toast::Show("No can do! Need a project name.", 2, parent);
        return false;
    }
    // Second check: a name that is present but still not accepted, shown with the text
    // projectNameRefusal gives.
    if (const auto refused = projectNameRefusal(projectName)) {
        Toast::Show(*refused, 2, parent);
        return false;
    }
    // Rows the format cannot carry are refused before the operator is asked anything.
    if (const auto refused = unfitRowRefusal(rows)) {
        Toast::Show(*refused, 4, parent);
        return false;
    }

    QString folder;
    {
        CGetOutputDirectory dialog(parent);
        // A cancelled dialog or an empty folder ends the command quietly, with no toast and false.
        if (dialog.exec() != QDialog::Accepted || dialog.folder().isEmpty())
            return false;
        folder = dialog.folder();
    }

    const QString path = positiveListPath(folder, projectName);
    // A failed write is reported with the full path it tried and stays on screen for 4 seconds
    // instead of 2.
    if (!savePositiveList(path, rows)) {
        Toast::Show("No can do! Cannot write " + path, 4, parent);
        return false;
    }
    Toast::Show(path + " has been created.", 4, parent);
    return true;
}

} // namespace selector

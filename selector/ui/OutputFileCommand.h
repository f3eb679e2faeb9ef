#pragma once
// "Output File": writes the positive sample list of the image list into a chosen folder,
// named after the project.
#include "selector/core/ImageRow.h"

#include <QString>
#include <vector>

class QWidget;

namespace selector {

// Asks for the folder (CGetOutputDirectory, modal over `parent`) and writes
// folder/<projectName>.txt with every row in list order. Refusals and the outcome are shown
// as toasts. True when the file was written.
bool OnOutputFile(QWidget* parent, const QString& projectName, const std::vector<ImageRow>& rows);

} // namespace selector

#pragma once
// The "Prefix" and "First File Number" fields of a window that writes numbered files, each a
// label 12 dialog units above its edit, read as platform::NumberedNames reads them.
#include "platform/NumberedNames.h"

#include <QRect>

class QLineEdit;
class QWidget;

namespace platform {

struct NumberedNameEdits {
    QLineEdit* prefix = nullptr;
    QLineEdit* firstNumber = nullptr;

    // The two fields as they stand now.
    NumberedNames read() const;
};

// Both fields, the prefix first; the edits' places are in dialog units (x, y, width, height).
NumberedNameEdits makeNumberedNameEdits(QWidget* parent, int prefixId, QRect prefixEditDlu, int firstNumberId,
                                        QRect firstNumberEditDlu);

} // namespace platform

/*
 * Builds the prefix and first-number fields as labelled edits, and reads them back by the rules of
 * NumberedNames.
 */
#include "platform/NumberedNameEdits.h"

#include "platform/Controls.h"
#include "platform/DialogUnits.h"

#include <QLineEdit>

namespace platform {
namespace {

// A label of the given width over the edit, and the edit.
QLineEdit* labelledEdit(QWidget* parent, const QString& label, int labelWidth, int id, QRect editDlu)
{
    // The label sits at the edit's left edge, 12 dialog units above it and 8 high: an edit at y 40
    // gets its label at y 28.
    makeLabel(parent, label, dluRect(editDlu.x(), editDlu.y() - 12, labelWidth, 8));
    return makeEdit(parent, id, dluRect(editDlu.x(), editDlu.y(), editDlu.width(), editDlu.height()));
}

} // namespace

NumberedNames NumberedNameEdits::read() const
{
    return NumberedNames::fromFields(prefix->text(), firstNumber->text());
}

NumberedNameEdits makeNumberedNameEdits(QWidget* parent, int prefixId, QRect prefixEditDlu, int firstNumberId,
                                        QRect firstNumberEditDlu)
{
    NumberedNameEdits edits;
    edits.prefix = labelledEdit(parent, QStringLiteral("Prefix"), 20, prefixId, prefixEditDlu);
    // The longer label gets 54 units, against 20 for the prefix's.
    edits.firstNumber = labelledEdit(parent, QStringLiteral("First File Number"), 54, firstNumberId, firstNumberEditDlu);
    return edits;
}

} // namespace platform

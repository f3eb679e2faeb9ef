#pragma once
// The one control factory of the suite's dialogs. Each control is named by its id (see
// ControlIds.h: a repeated id gets "-2", "-3" …) and placed at a pixel rectangle: template
// controls pass platform::dluRect(...), controls a window makes at run time pass pixels.
#include <QRect>
#include <QString>

class QCheckBox;
class QComboBox;
class QIcon;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QWidget;

namespace platform {

// A static text. It is at least as wide as its text: our font runs a little wider than the
// dialog font the places were made for, and a label grows rather than cut its text. Id 0
// (the usual "static" id) leaves it unnamed.
QLabel* makeLabel(QWidget* parent, const QString& text, QRect rect, int id = 0);

enum class ButtonRole {
    Plain,   // Enter presses nothing: never the default button, not even by taking focus
    Default, // the button a Part names as the dialog's default: Enter presses it
};
QPushButton* makeButton(QWidget* parent, int id, const QString& text, QRect rect,
                        ButtonRole role = ButtonRole::Plain);

// A button that shows only an image filling its rectangle (the run-time bitmap buttons).
// Without a tab stop it still takes focus when clicked, as such buttons do.
QPushButton* makeImageButton(QWidget* parent, int id, const QIcon& image, QRect rect, bool tabStop);

QLineEdit* makeEdit(QWidget* parent, int id, QRect rect);

enum class ComboKind { DropDown, DropList }; // editable, or a fixed choice
// The rectangle's height is the dropped list's, as in a dialog template: the box keeps the
// height of its own size hint, the list sizes itself.
QComboBox* makeCombo(QWidget* parent, int id, QRect rect, ComboKind kind = ComboKind::DropDown);

// Like labels, at least as wide as they need (indicator, spacing and text), so that no text is
// cut; the height is the rectangle's.
QCheckBox* makeCheckBox(QWidget* parent, int id, const QString& text, QRect rect);
QRadioButton* makeRadioButton(QWidget* parent, int id, const QString& text, QRect rect);

// For a window's destructor: cuts every connection from the window's descendants to the
// window. Its controls outlive the window's own destructor (QWidget deletes them later) and
// may still signal then: a focused edit losing its focus says editingFinished, and a slot of
// the half-destroyed window must not run.
void disconnectChildrenFrom(QObject* window);

// Any other control: named by its id (unless 0) within `parent`'s window and placed.
template <class Control>
Control* placeControl(Control* control, int id, QRect rect);

namespace detail {
void place(QWidget* control, int id, QRect rect);
}

template <class Control>
Control* placeControl(Control* control, int id, QRect rect)
{
    detail::place(control, id, rect);
    return control;
}

} // namespace platform

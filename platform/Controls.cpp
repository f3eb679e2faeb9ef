/*
 * Creates the dialog controls as children of their parent and widens them where their text needs
 * it. Each is then named by its id and positioned through detail::place. disconnectChildrenFrom
 * serves a window's teardown.
 */
#include "platform/Controls.h"

#include "platform/ControlIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace platform {

namespace detail {
void place(QWidget* control, int id, QRect rect)
{
    // With id 0 the control is not named, so it never uses up a suffix number of a real id.
    if (id != 0)
        setControlId(control, id);
    control->setGeometry(rect);
}
} // namespace detail

QLabel* makeLabel(QWidget* parent, const QString& text, QRect rect, int id)
{
    auto* label = new QLabel(text, parent);
    // The width is the larger of the size hint and the measured text plus one pixel. A rectangle
    // too narrow for the text grows; a wider one is kept as given.
    const int textWidth = std::max(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text) + 1);
    rect.setWidth(std::max(rect.width(), textWidth));
    return placeControl(label, id, rect);
}

QPushButton* makeButton(QWidget* parent, int id, const QString& text, QRect rect, ButtonRole role)
{
    auto* button = new QPushButton(text, parent);
    // Auto-default is off for every button, so focusing a button never makes Enter press it; only
    // the Default role sets a default.
    button->setAutoDefault(false);
    if (role == ButtonRole::Default)
        button->setDefault(true);
    return placeControl(button, id, rect);
}

QPushButton* makeImageButton(QWidget* parent, int id, const QIcon& image, QRect rect, bool tabStop)
{
    auto* button = makeButton(parent, id, QString(), rect);
    button->setIcon(image);
    // The icon is as large as the rectangle, and the flat style without border or padding lets it
    // fill the rectangle entirely.
    button->setIconSize(rect.size());
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    return button;
}

QLineEdit* makeEdit(QWidget* parent, int id, QRect rect) { return placeControl(new QLineEdit(parent), id, rect); }

QComboBox* makeCombo(QWidget* parent, int id, QRect rect, ComboKind kind)
{
    auto* combo = new QComboBox(parent);
    // DropDown is editable; DropList offers only its fixed entries.
    combo->setEditable(kind == ComboKind::DropDown);
    combo->setInsertPolicy(QComboBox::NoInsert); // Enter does not add the typed text
    rect.setHeight(combo->sizeHint().height());
    return placeControl(combo, id, rect);
}

namespace {

// The dialog font's indicator and text fitted the template's width; Qt's indicator, its
// spacing and our font do not, and the button would cut its text ("Whit").
template <class Button>
Button* placeWholeButton(Button* button, int id, QRect rect)
{
    rect.setWidth(std::max(rect.width(), button->sizeHint().width()));
    return placeControl(button, id, rect);
}

} // namespace

QCheckBox* makeCheckBox(QWidget* parent, int id, const QString& text, QRect rect)
{
    return placeWholeButton(new QCheckBox(text, parent), id, rect);
}

QRadioButton* makeRadioButton(QWidget* parent, int id, const QString& text, QRect rect)
{
    return placeWholeButton(new QRadioButton(text, parent), id, rect);
}

void disconnectChildrenFrom(QObject* window)
{
    // findChildren searches recursively, so every descendant is covered. Only connections whose
    // receiver is the window are cut.
    for (QObject* child : window->findChildren<QObject*>())
        QObject::disconnect(child, nullptr, window, nullptr);
}

} // namespace platform

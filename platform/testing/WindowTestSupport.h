#pragma once
// Helpers for tests of the program windows: finding a control by its id, rectangles given by
// their edges as the resource scripts give them, a combo box's items, the labels' texts and
// places, the ink of painted text, and recent lists emptied before each test.
#include "platform/DialogUnits.h"
#include "platform/Profile.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

template <class T = QWidget>
T* control(const QWidget& window, const QString& id)
{
    return window.findChild<T*>(id);
}

inline QRect edges(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// Whether a control stands where its template rectangle puts it, as the control factory
// places it: check boxes and radio buttons are as wide as their indicator and caption need
// where the rectangle is narrower; every other control has the rectangle exactly.
inline ::testing::AssertionResult placedAt(const QWidget* control, QRect rect)
{
    const QRect at = control->geometry();
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)) {
        const int width = std::max(rect.width(), control->sizeHint().width());
        if (at.topLeft() == rect.topLeft() && at.height() == rect.height() && at.width() == width)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << at.x() << "," << at.y() << " " << at.width() << "x"
                                             << at.height() << ", not " << rect.x() << "," << rect.y() << " " << width
                                             << "x" << rect.height();
    }
    if (at == rect)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                                         << ", not " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                         << rect.height();
}

// A point given in dialog units, as the resource scripts place a control.
inline QPoint dluPoint(int x, int y) { return QPoint(platform::dluX(x), platform::dluY(y)); }

// A label that a window test expects: its text, the top-left corner it stands at (none: its
// place is not checked) and the least width it is given (0: none but its text's own).
struct ExpectedLabel {
    QString text;
    std::optional<QPoint> topLeft{};
    int leastWidth = 0;
};

// The window's label that shows `text` (the last of them when several do), or null.
inline QLabel* labelShowing(const QWidget& window, const QString& text)
{
    QLabel* found = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == text)
            found = label;
    return found;
}

// Each expected label is there, stands at its place, is at least its least width wide and
// wide enough for its whole text (no text is cut). A missing label is a fatal failure: call
// it under ASSERT_NO_FATAL_FAILURE to end the test there.
inline void expectLabels(const QWidget& window, const std::vector<ExpectedLabel>& labels)
{
    for (const ExpectedLabel& expected : labels) {
        const std::string text = expected.text.toStdString();
        const QLabel* found = labelShowing(window, expected.text);
        ASSERT_NE(found, nullptr) << text;
        if (expected.topLeft) {
            EXPECT_EQ(found->pos(), *expected.topLeft) << text;
        }
        if (expected.leastWidth > 0) {
            EXPECT_GE(found->width(), expected.leastWidth) << text;
        }
        EXPECT_GE(found->width(), found->fontMetrics().horizontalAdvance(expected.text)) << text;
    }
}

// The pixels of `area` whose grey level (qGray) is below `greyBelow`: the ink of what is
// painted there. The area lies within the image.
inline int darkPixels(const QImage& image, const QRect& area, int greyBelow)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < greyBelow ? 1 : 0;
    return dark;
}

inline QStringList items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Empties the recent lists kept under the sections, so every test starts without entries,
// also when the tests share one process.
template <class Sections>
void clearRecentLists(const Sections& sections)
{
    platform::ProfileStore profile;
    for (const char* section : sections)
        profile.writeBinary(section, "Data", QByteArray());
}

} // namespace platform::testing

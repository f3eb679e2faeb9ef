#pragma once
// Helpers for tests of the program windows: finding a control by its id, rectangles given by
// their edges as the resource scripts give them, a combo box's items, and recent lists emptied
// before each test.
#include "platform/Profile.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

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

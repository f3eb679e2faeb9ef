#pragma once
// Helpers for tests of the program windows: finding a control by its id, rectangles given by
// their edges as the resource scripts give them, a combo box's items, and recent lists emptied
// before each test.
#include "platform/Profile.h"

#include <QByteArray>
#include <QComboBox>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace platform::testing {

template <class T = QWidget>
T* control(const QWidget& window, const QString& id)
{
    return window.findChild<T*>(id);
}

inline QRect edges(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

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

#pragma once
// The build's list of deliverables (build/deliverables.txt: one file name a line), for tests
// that check a program's own list against what the build makes.
#include <QFile>
#include <QString>
#include <QStringList>

namespace platform::testing {

inline QStringList readDeliverables(const QString& listFile)
{
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace platform::testing

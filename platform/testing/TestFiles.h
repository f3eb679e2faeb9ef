#pragma once
// Test helpers for files: writing and reading whole files, and a listing that tells whether a
// folder changed.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace platform::testing {

// Replaces the file with the bytes; a failed write fails the test.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// The whole file; "<missing>" when it cannot be read, so that a missing file never passes
// for an empty one.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry below a folder, with the bytes of each file in hex and folders marked "/",
// sorted: equal listings mean nothing was added, removed or changed.
inline QStringList listing(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString line = QDir(folder).relativeFilePath(path);
        if (info.isDir())
            line += "/";
        else if (info.isFile())
            line += " " + QString::fromLatin1(readFile(path).toHex());
        out << line;
    }
    out.sort();
    return out;
}

} // namespace platform::testing

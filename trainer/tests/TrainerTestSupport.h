#pragma once
// Outside references and small helpers shared by the trainer's tests.
#include "trainer/core/JobRecord.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace trainer_testing {

// The record's bytes as the small Python struct script builds them from the offset table.
inline QByteArray pythonJobRecord(const trainer::JobRecord& record)
{
    QProcess python;
    QStringList args{QStringLiteral(VORANDEL_SOURCE_DIR "/trainer/tests/job_record_reference.py")};
    for (const QString& field : record.fields)
        args << field;
    python.start(QStringLiteral("python3"), args);
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace trainer_testing

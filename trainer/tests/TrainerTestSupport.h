#pragma once
// Outside references and small helpers shared by the trainer's tests.
#include "trainer/core/JobRecord.h"
#include "platform/testing/TestFiles.h"
#include "platform/testing/Wait.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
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
    EXPECT_TRUE(python.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(30))));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace trainer_testing

#include <QDir>
#include <QFileDevice>

namespace trainer_testing {

// Places the fake tool as `name` in `folder` with its script (one command per line).
inline bool placeFakeTool(const QString& folder, const QString& name, const QStringList& script)
{
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(TRAINER_FAKE_TOOL), path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return writeFile(path + ".script", script.join('\n').toUtf8() + "\n");
}

// What the fake tool noted when it started: its folder, process id, standard input, arguments.
struct FakeToolRecord {
    QString cwd;
    qint64 pid = 0;
    QString stdinState;
    QStringList arguments;
    bool exists = false;
};

inline FakeToolRecord fakeToolRecord(const QString& folder, const QString& name)
{
    FakeToolRecord r;
    const QString path = QDir(folder).filePath(name) + ".record";
    r.exists = QFileInfo::exists(path);
    const QByteArray bytes = r.exists ? platform::testing::readFile(path) : QByteArray();
    for (const QByteArray& line : bytes.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith("cwd "))
            r.cwd = text.mid(4);
        else if (text.startsWith("pid "))
            r.pid = text.mid(4).toLongLong();
        else if (text.startsWith("stdin "))
            r.stdinState = text.mid(6);
        else if (text.startsWith("arg "))
            r.arguments << text.mid(4);
    }
    return r;
}

} // namespace trainer_testing

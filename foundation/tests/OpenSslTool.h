#pragma once
// The openssl command-line tool as a second, independent reference for the cipher.
#include "platform/testing/Wait.h"
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

namespace testing_openssl {

// The 16 key bytes as the 32 hex digits openssl's -K takes.
inline QString keyHex(const QByteArray& keyBytes)
{
    QByteArray key = keyBytes.left(16);
    key.append(QByteArray(16 - key.size(), '\0'));
    return QString::fromLatin1(key.toHex());
}

// Runs "openssl enc -aes-128-ecb -nosalt -K <hex> [-d]" on `input`; nothing when it fails.
inline std::optional<QByteArray> run(const QByteArray& keyBytes, const QByteArray& input, bool decrypt)
{
    const QString tool = QStandardPaths::findExecutable("openssl");
    if (tool.isEmpty())
        return std::nullopt;
    QStringList args{"enc", "-aes-128-ecb", "-nosalt", "-K", keyHex(keyBytes)};
    if (decrypt)
        args << "-d";
    QProcess process;
    process.start(tool, args);
    if (!process.waitForStarted(platform::testing::scaledMs(std::chrono::seconds(10))))
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(30))) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace testing_openssl

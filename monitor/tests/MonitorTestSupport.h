#pragma once
// Helpers shared by the monitor's tests: files, the Python reference script, openssl.
#include "../../foundation/tests/OpenSslTool.h"
#include "platform/Profile.h"
#include "platform/testing/Wait.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace monitor_testing {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Runs monitor/tests/camera_record.py with `command`, feeding `input`; its standard output.
inline QByteArray runReference(const QString& command, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral("python3"),
                  {QStringLiteral(VORANDEL_SOURCE_DIR "/monitor/tests/camera_record.py"), command});
    if (!process.waitForStarted(platform::testing::scaledMs(std::chrono::seconds(10))))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(30))) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// "key=value" lines as a map.
inline QMap<QString, QString> fieldsOf(const QByteArray& lines)
{
    QMap<QString, QString> fields;
    for (const QByteArray& line : lines.split('\n')) {
        const qsizetype cut = line.indexOf('=');
        if (cut > 0)
            fields.insert(QString::fromUtf8(line.left(cut)), QString::fromUtf8(line.mid(cut + 1)));
    }
    return fields;
}

// A text as the script prints it: its UTF-8 bytes in hex.
inline QString hexOf(const QString& text) { return QString::fromLatin1(text.toUtf8().toHex()); }

// The default key's bytes, as openssl takes them (the built-in value unless a test set another).
inline QByteArray keyBytes(const QString& keyText) { return keyText.toUtf8().left(16); }

inline std::optional<QByteArray> opensslDecrypt(const QString& keyText, const QByteArray& cipher)
{
    return testing_openssl::run(keyBytes(keyText), cipher, true);
}
inline std::optional<QByteArray> opensslEncrypt(const QString& keyText, const QByteArray& plain)
{
    return testing_openssl::run(keyBytes(keyText), plain, false);
}

// Sets the suite-wide "Keys/Default" (the tests' own temporary profile).
inline void setDefaultKey(const QString& key)
{
    QSettings settings(QString::fromLatin1(platform::kProfileOrganisation), QStringLiteral("Vorandel"));
    settings.setValue(QStringLiteral("Keys/Default"), key);
    settings.sync();
}

// Debian's frontal-face cascade under a path short enough for the record's 63 units (the
// Debian path itself is longer).
inline QString shortFaceCascade()
{
    const QString path = qEnvironmentVariable("APPDATA") + QStringLiteral("/face.xml");
    if (!QFile::exists(path))
        QFile::copy(QStringLiteral(VORANDEL_OPENCV_DATA_DIR "/haarcascades/haarcascade_frontalface_default.xml"), path);
    return path;
}

} // namespace monitor_testing

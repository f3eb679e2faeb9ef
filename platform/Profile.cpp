#include "platform/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

namespace platform {
namespace {

QString key(const QString& section, const QString& value) { return section + '/' + value; }

// Whether the path may be handed to QSettings: a regular file, or nothing there (including a
// missing or unusable folder on the way, where Qt's own open fails at once). What cannot be
// examined counts as damaged too: it is never opened.
bool openableOrAbsent(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return S_ISREG(info.st_mode);
    return errno == ENOENT || errno == ENOTDIR;
}

// QSettings takes this lock beside the file for every write.
QString lockPathOf(const QString& file) { return file + QStringLiteral(".lock"); }

} // namespace

ProfileStore::ProfileStore() : m_application(QCoreApplication::applicationName()) {}
ProfileStore::ProfileStore(const QString& applicationName) : m_application(applicationName) {}

QString ProfileStore::filePath() const
{
    // Only this one file: QSettings would also read the organisation's file and the
    // system-wide ones, none of which the programs write.
    QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + u'/' + QString::fromLatin1(kProfileOrganisation) + u'/' + m_application + QStringLiteral(".conf");
}

bool ProfileStore::isDamaged() const { return !openableOrAbsent(filePath()); }

QVariant ProfileStore::value(const QString& section, const QString& value) const
{
    if (isDamaged())
        return {};
    return QSettings(filePath(), QSettings::IniFormat).value(key(section, value));
}

bool ProfileStore::store(const QString& section, const QString& value, const QVariant& data)
{
    const QString file = filePath();
    if (!openableOrAbsent(file) || !openableOrAbsent(lockPathOf(file)))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(key(section, value), data);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::optional<QByteArray> ProfileStore::readBinary(const QString& section, const QString& value) const
{
    const QVariant v = this->value(section, value);
    if (!v.isValid())
        return std::nullopt;
    return v.toByteArray();
}

bool ProfileStore::writeBinary(const QString& section, const QString& value, const QByteArray& data)
{
    return store(section, value, data);
}

std::optional<int> ProfileStore::readInt(const QString& section, const QString& value) const
{
    const QVariant v = this->value(section, value);
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    return n;
}

bool ProfileStore::writeInt(const QString& section, const QString& value, int number)
{
    return store(section, value, number);
}

std::optional<QString> ProfileStore::readText(const QString& section, const QString& value) const
{
    const QVariant v = this->value(section, value);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

QString damagedProfileText(const ProfileStore& profile)
{
    return QStringLiteral("Settings %1 cannot be read (not a regular file): defaults are used.").arg(profile.filePath());
}

} // namespace platform

#include "platform/Profile.h"

#include <QCoreApplication>
#include <QSettings>

namespace platform {
namespace {
QString key(const QString& section, const QString& value) { return section + '/' + value; }
} // namespace

ProfileStore::ProfileStore() : m_application(QCoreApplication::applicationName()) {}
ProfileStore::ProfileStore(const QString& applicationName) : m_application(applicationName) {}

std::optional<QByteArray> ProfileStore::readBinary(const QString& section, const QString& value) const
{
    QSettings settings(kProfileOrganisation, m_application);
    const QVariant v = settings.value(key(section, value));
    if (!v.isValid())
        return std::nullopt;
    return v.toByteArray();
}

bool ProfileStore::writeBinary(const QString& section, const QString& value, const QByteArray& data)
{
    QSettings settings(kProfileOrganisation, m_application);
    settings.setValue(key(section, value), data);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::optional<int> ProfileStore::readInt(const QString& section, const QString& value) const
{
    QSettings settings(kProfileOrganisation, m_application);
    const QVariant v = settings.value(key(section, value));
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    return n;
}

bool ProfileStore::writeInt(const QString& section, const QString& value, int number)
{
    QSettings settings(kProfileOrganisation, m_application);
    settings.setValue(key(section, value), number);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace platform

#pragma once
// Makes every profile write of this test process fail: a regular file takes the place of the
// configuration folder (tests run as root, so permissions cannot be used for this).
#include <QDir>
#include <QFile>
#include <QString>

namespace platform {

// True when the configuration folder is now a regular file.
inline bool makeProfileUnwritable()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        return false;
    QDir(config).removeRecursively();
    QFile blocker(config);
    return blocker.open(QIODevice::WriteOnly);
}

} // namespace platform

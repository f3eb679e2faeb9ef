#pragma once
// Temporary folders for the installer's tests: a source folder of built programs (small files
// with their own contents) and an install folder under a ProgramFiles path with a blank and
// odd characters; a stand-in launcher and its start through the desktop's launcher.
#include "installer/core/InstallFiles.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace installer::testing {

inline bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0755)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Names in a folder that look like our temporary files.
inline QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({".vorandel-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

struct InstallFolders {
    QTemporaryDir root;
    QString source = root.filePath("build/bin");
    QString programFiles = root.filePath("Program Files $HOME \"q\" `x` \\b");
    QString install = programFiles + "/Vorandel";

    InstallFolders() { QDir().mkpath(source); }

    QString sourceOf(const QString& name) const { return source + u'/' + name; }
    QString installed(const QString& name) const { return install + u'/' + name; }
    static QByteArray contentOf(const QString& name, int run = 1)
    {
        return "#!/bin/sh\n# " + name.toUtf8() + " build " + QByteArray::number(run) + "\n";
    }
    // Every file of the list in the source folder.
    bool writeAllSources(int run = 1) const
    {
        for (const InstallFile& file : InstallFileList())
            if (!writeFile(sourceOf(file.name), contentOf(file.name, run)))
                return false;
        return true;
    }
};

// A stand-in launcher that writes how it was started ($0 and the argument count) into the
// marker file.
inline bool writeRecordingLauncher(const QString& path)
{
    return writeFile(path, "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$#\" > \"$LAUNCH_MARKER.part\"\n"
                           "mv \"$LAUNCH_MARKER.part\" \"$LAUNCH_MARKER\"\n");
}

// Starts the shortcut the way a GNOME desktop does (GLib's launcher, `gio launch`) and returns
// what the started program recorded, or why nothing was.
inline QByteArray launchWithGio(const QString& shortcut, const QString& marker)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty())
        return "gio (libglib2.0-bin) is missing";
    QProcess launch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LAUNCH_MARKER", marker);
    launch.setProcessEnvironment(environment);
    launch.setProcessChannelMode(QProcess::MergedChannels);
    launch.start(gio, {"launch", shortcut});
    if (!launch.waitForFinished(int(platform::testing::scaled(std::chrono::seconds(60)).count())))
        return "gio launch did not end";
    if (launch.exitCode() != 0)
        return "gio launch failed: " + launch.readAll();
    if (!platform::testing::waitUntil([&] { return QFileInfo::exists(marker); }, "the launcher records its start"))
        return "the launcher did not start";
    return readFile(marker);
}

} // namespace installer::testing

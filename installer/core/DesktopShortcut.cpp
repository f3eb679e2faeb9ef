#include "installer/core/DesktopShortcut.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs text, with $HOME replaced; nothing when the
// line is missing or in another form.
std::optional<QString> userDirsDesktop(const QByteArray& text, const QString& home)
{
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith("XDG_DESKTOP_DIR="))
            continue;
        QByteArray value = line.mid(int(sizeof "XDG_DESKTOP_DIR=") - 1).trimmed();
        if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
            return std::nullopt;
        const QString path = QString::fromUtf8(value.mid(1, value.size() - 2));
        if (path == "$HOME" || path.startsWith("$HOME/"))
            return QDir::cleanPath(home + path.mid(5));
        if (path.startsWith(u'/'))
            return QDir::cleanPath(path);
        return std::nullopt;
    }
    return std::nullopt;
}

// One argument of an Exec value: in double quotes, with the escapes the Desktop Entry rules
// ask for inside them and "%" doubled (before the key file's own string escape); nothing for
// a text holding a control character.
std::optional<QString> quotedExecArgument(const QString& text)
{
    QString quoted;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

} // namespace

std::optional<QString> desktopExecValue(const QString& program)
{
    const std::optional<QString> path = quotedExecArgument(program);
    if (!path)
        return std::nullopt;
    // GLib checks that the program named first exists before it turns "%%" back into "%", so
    // a path holding "%" cannot come first: the shell, by its full path, runs it instead,
    // given as the shell's only argument ($0) and never read as script.
    QString exec = program.contains(u'%') ? QStringLiteral("/bin/sh -c ") + *quotedExecArgument(QStringLiteral("exec \"$0\""))
                                               + u' ' + *path
                                         : *path;
    // The key file's own string escape: every backslash doubled.
    exec.replace(u'\\', QStringLiteral("\\\\"));
    return exec;
}

std::optional<QByteArray> desktopEntry(const QString& name, const QString& description, const QString& program)
{
    const std::optional<QString> exec = desktopExecValue(program);
    if (!exec)
        return std::nullopt;
    for (const QString& text : {name, description}) {
        for (const QChar c : text)
            if (c.category() == QChar::Other_Control)
                return std::nullopt;
    }
    return ("[Desktop Entry]\n"
            "Type=Application\n"
            "Name=" + name + "\n"
            "Comment=" + description + "\n"
            "Exec=" + *exec + "\n").toUtf8();
}

QString shortcutFileName(const QString& fileName)
{
    return fileName.section(u'.', 0, 0) + QStringLiteral(".desktop");
}

std::optional<UserRecord> lookUpUser(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    const QByteArray user = name.toUtf8();
    while (::getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found)
        return std::nullopt;
    return UserRecord{name, found->pw_uid, found->pw_gid, QFile::decodeName(found->pw_dir)};
}

QString desktopOfHome(const QString& home)
{
    // The user's own file, read by root: a named pipe or a device put in its place must not
    // hold the installer, so only a regular file is read, its first 64 KiB.
    const std::string path = native(QDir(home).filePath(".config/user-dirs.dirs")).toStdString();
    if (const std::optional<std::string> text = platform::readRegularFileStart(path, 64 * 1024)) {
        if (auto desktop = userDirsDesktop(QByteArray::fromStdString(*text), home))
            return *desktop;
    }
    return QDir::cleanPath(home + QStringLiteral("/Desktop"));
}

DesktopFolder desktopFolderFor(bool effectiveRoot, const QString& sudoUser, const UserLookup& lookUp,
                               const QString& ownDesktop)
{
    if (effectiveRoot && !sudoUser.isEmpty() && lookUp) {
        if (const std::optional<UserRecord> user = lookUp(sudoUser); user && !user->home.isEmpty())
            return {desktopOfHome(user->home), Owner{user->uid, user->gid}};
    }
    return {ownDesktop, std::nullopt};
}

DesktopFolder currentDesktopFolder()
{
    return desktopFolderFor(::geteuid() == 0, qEnvironmentVariable("SUDO_USER"), lookUpUser,
                            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

std::optional<InstallFailure> writeDesktopShortcut(const DesktopFolder& desktop, const QString& fileName,
                                                   const QString& description, const QString& program)
{
    const QString shortcut = QDir(desktop.path).filePath(fileName);
    const InstallFailure cannotWrite{shortcut, QStringLiteral("cannot be written")};
    if (desktop.path.isEmpty() || !QFileInfo(desktop.path).isDir())
        return InstallFailure{{}, QStringLiteral("no desktop folder ") + desktop.path};
    if (fileName.isEmpty() || fileName.contains(u'/'))
        return cannotWrite;
    const std::optional<QByteArray> entry = desktopEntry(QFileInfo(fileName).completeBaseName(), description, program);
    if (!entry)
        return cannotWrite;

    // Everything happens through the folder's descriptor: a folder swapped after the check
    // is not written into.
    platform::FileDescriptor folder(::open(native(desktop.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return InstallFailure{{}, QStringLiteral("no desktop folder ") + desktop.path};
    if (desktop.owner) {
        // Root writes here for another user: only into a folder of that user.
        struct stat info {};
        if (::fstat(folder.get(), &info) != 0 || info.st_uid != desktop.owner->uid)
            return cannotWrite;
    }

    QByteArray staged;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        staged = ".vorandel-shortcut-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::openat(folder.get(), staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    platform::FileDescriptor file(fd);
    if (file.get() < 0)
        return cannotWrite;
    const auto fail = [&] {
        file.close();
        ::unlinkat(folder.get(), staged.constData(), 0);
        return cannotWrite;
    };
    qsizetype done = 0;
    while (done < entry->size()) {
        const ssize_t written = ::write(file.get(), entry->constData() + done, static_cast<size_t>(entry->size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        done += written;
    }
    if (desktop.owner && ::fchown(file.get(), desktop.owner->uid, desktop.owner->gid) != 0)
        return fail();
    if (::fchmod(file.get(), 0755) != 0 || ::fsync(file.get()) != 0)
        return fail();
    if (!file.close()) {
        ::unlinkat(folder.get(), staged.constData(), 0);
        return cannotWrite;
    }
    if (::renameat(folder.get(), staged.constData(), folder.get(), native(fileName).constData()) != 0) {
        ::unlinkat(folder.get(), staged.constData(), 0);
        return cannotWrite;
    }
    return std::nullopt;
}

} // namespace installer

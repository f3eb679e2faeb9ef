#include "filetools/tallybrook/RenumberCopy.h"

#include "filetools/FolderPair.h"
#include "filetools/FolderSnapshot.h"
#include "filetools/NumberedName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace tallybrook {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

bool copyThroughTemporary(const fs::path& from, const QString& destination, const QString& target)
{
    QTemporaryFile temporary(destination + "/.tallybrook-XXXXXX");
    if (!temporary.open())
        return false;
    const fs::path staged = nativePath(temporary.fileName());
    temporary.close(); // the name stays reserved until the rename below takes it
    std::error_code error;
    if (!fs::copy_file(from, staged, fs::copy_options::overwrite_existing, error) || error)
        return false;
    fs::rename(staged, nativePath(target), error);
    if (error)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

} // namespace

std::optional<QString> refusal(const QString& source, const QString& destination)
{
    return filetools::folderPairRefusal(source, destination, true);
}

RenumberResult renumberCopy(const QString& source, const QString& destination, const QString& prefix,
                            std::int64_t firstNumber)
{
    RenumberResult result;
    const QString from = QDir::cleanPath(source);
    const QString to = QDir::cleanPath(destination);
    std::int64_t number = firstNumber;
    for (const QString& name : filetools::folderSnapshot(from)) {
        const std::int64_t entryNumber = number++;
        const fs::path entry = nativePath(from + u'/' + name);
        std::error_code error;
        // status() follows links and never opens the entry, so a pipe cannot block here.
        if (!fs::is_regular_file(fs::status(entry, error))) {
            ++result.passedOver;
            continue;
        }
        if (copyThroughTemporary(entry, to, filetools::numberedName(to, prefix, entryNumber, name)))
            ++result.copied;
        else
            ++result.failed;
    }
    return result;
}

} // namespace tallybrook

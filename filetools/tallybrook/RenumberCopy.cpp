#include "filetools/tallybrook/RenumberCopy.h"

#include "filetools/EntryAccess.h"
#include "filetools/FolderPair.h"
#include "filetools/FolderSnapshot.h"
#include "filetools/NumberedName.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/Worker.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <latch>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace tallybrook {

namespace fs = std::filesystem;

namespace {

// Copies in flight at once: enough to keep a disk or the page cache busy, few enough not to
// crowd a small machine. The calling thread is one of them.
constexpr unsigned kCopyThreads = 4;

// Counts a helper's part done however it ends (a throw included), so the caller never waits
// for a part that will not come.
class PartDone {
public:
    explicit PartDone(std::latch& parts) : m_parts(parts) {}
    ~PartDone() { m_parts.count_down(); }
    PartDone(const PartDone&) = delete;
    PartDone& operator=(const PartDone&) = delete;

private:
    std::latch& m_parts;
};

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// The copy is whole on the disk before it replaces anything of that name.
bool copyThroughTemporary(const fs::path& from, const QString& target)
{
    const int source = platform::openRegularFile(from.string());
    if (source < 0)
        return false;
    platform::AtomicFile copy(platform::nativePath(target));
    const bool copied = copy.open() && copy.copyFrom(source) && copy.commit();
    ::close(source);
    return copied;
}

} // namespace

std::optional<QString> refusal(const QString& source, const QString& destination, const platform::NumberedNames& names)
{
    if (auto refused = filetools::folderPairRefusal(source, destination, true))
        return refused;
    return names.refusal();
}

RenumberResult renumberCopy(const QString& source, const QString& destination, const platform::NumberedNames& names)
{
    RenumberResult result;
    const QString from = QDir::cleanPath(source);
    const QString to = QDir::cleanPath(destination);

    // Every name is fixed from the snapshot first, so the copies themselves can run side by
    // side: each has its own source, temporary file and target.
    struct Copy {
        fs::path from;
        QString target;
        bool done = false;
    };
    std::vector<Copy> copies;
    const std::optional<QStringList> entries = filetools::folderSnapshot(from);
    if (!entries) {
        result.sourceUnreadable = true;
        return result;
    }
    std::int64_t number = names.firstNumber;
    for (const QString& name : *entries) {
        const std::int64_t entryNumber = number++;
        const fs::path entry = nativePath(from + u'/' + name);
        std::error_code error;
        const fs::file_status status = filetools::entryStatus(entry, error);
        // An entry that cannot be examined (a folder the operator may list but not enter, a
        // dangling link) is not copied: a failure, never passed over as if it were a folder.
        if (error) {
            ++result.failed;
            continue;
        }
        if (!fs::is_regular_file(status)) {
            ++result.passedOver;
            continue;
        }
        copies.push_back({entry, filetools::numberedName(to, names, entryNumber, name)});
    }

    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < copies.size(); i = next++)
            copies[i].done = copyThroughTemporary(copies[i].from, copies[i].target);
    };
    const unsigned helpers = std::min<unsigned>(kCopyThreads, static_cast<unsigned>(copies.size()));
    std::latch helpersDone(helpers > 1 ? helpers - 1 : 0);
    platform::WorkerSet workers;
    for (unsigned t = 1; t < helpers; ++t) {
        const bool started = workers.start([&](const platform::StopToken&) {
            const PartDone done(helpersDone);
            work();
        });
        if (!started)
            helpersDone.count_down(); // the others and this thread copy its share
    }
    work();
    // The helpers have done their share when the latch opens; close() then joins their
    // threads, and as every Worker's join it serves the caller's events meanwhile (briefly: the
    // threads are returning), so a window that calls this must not start a second job from
    // what arrives then.
    helpersDone.wait();
    workers.close();

    for (const Copy& copy : copies)
        (copy.done ? result.copied : result.failed) += 1;
    return result;
}

} // namespace tallybrook

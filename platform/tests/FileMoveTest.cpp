/*
 * Tests the no-replace rename, the no-replace move and the copy through a temporary file.
 * moveNoReplace must bring a file or link to a free name: by rename on one file system, or by copy
 * when the move crosses file systems. That crossing is either forced by the MovesToOtherFileSystem
 * seam or real, onto a tmpfs under /dev/shm. Either way the moved file keeps its bytes, permission
 * bits and modification time. A failure leaves the destination as it was and the source whole, and
 * FailingSaves or a replaced save sink make the copy fail at chosen steps.
 */
#include "platform/AtomicFile.h"
#include "platform/FileCopy.h"
#include "platform/Paths.h"
#include "platform/testing/FailingSaves.h"
#include "platform/testing/OtherFileSystem.h"
#include "platform/testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::moveNoReplace;
using platform::testing::FailingSaves;
using platform::testing::listing;
using platform::testing::MovesToOtherFileSystem;
using platform::testing::readFile;
using platform::testing::SaveStep;
using platform::testing::writeFile;

// Bytes that differ along the file, so that a cut or shifted copy shows.
QByteArray photoBytes(int size, char seed)
{
    // Byte 0 is seed, and byte 256 is seed + 1792 + 1, which is seed + 1 modulo 256. The i / 251
    // term therefore keeps a copy shifted by 256 bytes from matching.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

struct stat statusOf(const QString& path)
{
    // lstat does not follow a link, so a link reports its own status; on failure the check fails
    // and the zeroed struct is returned.
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// A folder on another file system than the temporary folders, when this machine has one
// that tests may use without mounting anything (/dev/shm is often a tmpfs of its own).
std::unique_ptr<QTemporaryDir> folderOnAnotherFileSystem(const QString& than)
{
    // A null result means skip: there is no /dev/shm, no folder could be made there, or the folder
    // shares a device with `than`, which would test only a plain rename.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir())
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vorandel-move-XXXXXX"));
    if (!folder->isValid() || statusOf(folder->path()).st_dev == statusOf(than).st_dev)
        return nullptr;
    return folder;
}

// A source folder and a destination folder, the source holding one photo of mode 0640 and
// an old modification time.
struct MoveFolders {
    // Declared first because the paths below are built from it, and members initialize in
    // declaration order.
    QTemporaryDir root;
    QString source = root.filePath("src");
    QString destination = root.filePath("dst");
    QString photo = source + "/photo1.jpg";
    QString target = destination + "/neg1.jpg";
    QByteArray bytes = photoBytes(300 * 1024, 'p'); // several chunks of the copy

    MoveFolders()
    {
        QDir(root.path()).mkdir("src");
        QDir(root.path()).mkdir("dst");
        // Writing sets the modification time, so the mode and times are set afterwards. This
        // leaves exactly mode 0640 and a modification time of 1'600'000'000 s plus 123'000'000 ns,
        // the values expectSamePhoto checks.
        writeFile(photo, bytes);
        ::chmod(QFile::encodeName(photo).constData(), 0640);
        const struct timespec times[2] = {{1'500'000'000, 0}, {1'600'000'000, 123'000'000}};
        ::utimensat(AT_FDCWD, QFile::encodeName(photo).constData(), times, 0);
    }
    // Only the destination and target change; the source stays under root, and the folder passed
    // in must already exist.
    void moveTo(const QString& folder)
    {
        destination = folder;
        target = folder + "/neg1.jpg";
    }
};

// What a moved photo must still be: the same bytes, permission bits and modification time.
void expectSamePhoto(const QString& path, const QByteArray& bytes)
{
    EXPECT_EQ(readFile(path), bytes);
    const struct stat info = statusOf(path);
    // The 07777 mask drops the file-type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 123'000'000);
}

// A symbolic link holding exactly `content` (relative ones stay relative).
void makeLink(const QByteArray& content, const QString& at)
{
    // An ASSERT here ends only this helper; the calling test goes on and fails later on whatever
    // is missing.
    ASSERT_EQ(::symlink(content.constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

QByteArray linkContent(const QString& link)
{
    char content[4096];
    // readlink writes no terminating NUL, so the returned length bounds the bytes kept. Any
    // failure, such as a missing path or a regular file, gives the marker text the tests compare
    // against.
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), content, sizeof content);
    return length < 0 ? QByteArray("<not a link>") : QByteArray(content, static_cast<qsizetype>(length));
}

} // namespace

TEST(RenameNoReplace, NeverCopiesOntoAnotherFileSystem)
{
    MoveFolders folders;
    const auto other = folderOnAnotherFileSystem(folders.root.path());
    if (!other)
        GTEST_SKIP() << "no second file system without mounting one";
    folders.moveTo(other->path());

    // errno is cleared first so the check sees only what this call set.
    errno = 0;
    EXPECT_FALSE(platform::renameNoReplace(folders.photo, folders.target));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_TRUE(QDir(folders.destination).isEmpty());
    expectSamePhoto(folders.photo, folders.bytes);
}

TEST(RenameNoReplace, ADanglingLinkAtTheTargetIsNotReplaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("a"), "A");
    // The link names something that does not exist. A dangling link still counts as a taken
    // target, and nothing may be created where it points.
    makeLink(QFile::encodeName(dir.filePath("nowhere")), dir.filePath("b"));

    errno = 0;
    EXPECT_FALSE(platform::renameNoReplace(dir.filePath("a"), dir.filePath("b")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(dir.filePath("a")), "A");
    EXPECT_EQ(linkContent(dir.filePath("b")), QFile::encodeName(dir.filePath("nowhere")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

// How a move reaches its target: a rename on one file system, the copy forced by the seam,
// or a real second file system when the machine has one.
enum class Way { Rename, CopyThroughSeam, OtherFileSystem };

std::string wayName(const ::testing::TestParamInfo<Way>& info)
{
    switch (info.param) {
    case Way::Rename:
        return "Rename";
    case Way::CopyThroughSeam:
        return "CopyThroughSeam";
    case Way::OtherFileSystem:
        return "OtherFileSystem";
    }
    return "Unknown";
}

// The folders of a move made one way; a test skips only the way this machine cannot give.
template <class Param>
class MoveWayTest : public ::testing::TestWithParam<Param> {
protected:
    void prepare(Way way)
    {
        // ASSERT and GTEST_SKIP here return only from prepare, but because SetUp calls it, a fatal
        // failure or a skip keeps the test body from running.
        ASSERT_TRUE(folders.root.isValid());
        // The seam is held in a member so the forced copy lasts for the whole test body, not only
        // for this call.
        if (way == Way::CopyThroughSeam)
            m_seam.emplace();
        if (way == Way::OtherFileSystem) {
            m_other = folderOnAnotherFileSystem(folders.root.path());
            if (!m_other)
                GTEST_SKIP() << "no second file system without mounting one";
            folders.moveTo(m_other->path());
        }
    }

    MoveFolders folders;

private:
    std::optional<MovesToOtherFileSystem> m_seam;
    std::unique_ptr<QTemporaryDir> m_other;
};

class MoveNoReplaceWays : public MoveWayTest<Way> {
protected:
    void SetUp() override { prepare(GetParam()); }
};

TEST_P(MoveNoReplaceWays, MovesTheWholeFileWithItsModeAndTimes)
{
    ASSERT_TRUE(moveNoReplace(folders.photo, folders.target));
    expectSamePhoto(folders.target, folders.bytes);
    EXPECT_FALSE(QFileInfo::exists(folders.photo));
    // Nothing else in either folder: no temporary file stays behind.
    EXPECT_EQ(QDir(folders.destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"neg1.jpg"}));
    EXPECT_TRUE(QDir(folders.source).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_P(MoveNoReplaceWays, ALinkStaysALink)
{
    const QString link = folders.source + "/link.jpg";
    // The link holds a relative name. The move must carry the link itself, not the file it names,
    // so the same text arrives even where it no longer resolves.
    makeLink("photo1.jpg", link);
    const QString target = folders.destination + "/neg2.jpg";

    ASSERT_TRUE(moveNoReplace(link, target));
    EXPECT_EQ(linkContent(target), "photo1.jpg");
    EXPECT_EQ(linkContent(link), "<not a link>");
    expectSamePhoto(folders.photo, folders.bytes);
}

// What may already be at the target: each must stay exactly as it was, and so must the source.
enum class Existing { File, LinkToFile, DanglingLink, EmptyFolder, Folder };

struct TargetCase {
    Way way;
    Existing existing;
};

void PrintTo(const TargetCase& c, std::ostream* out) { *out << "way " << int(c.way) << ", existing " << int(c.existing); }

std::string targetCaseName(const ::testing::TestParamInfo<TargetCase>& info)
{
    // Indexed by the enumerator's value, so its order must follow Existing's.
    static const char* const kExisting[] = {"File", "LinkToFile", "DanglingLink", "EmptyFolder", "Folder"};
    return wayName({info.param.way, info.index}) + "_" + kExisting[static_cast<int>(info.param.existing)];
}

class MoveNoReplaceTargets : public MoveWayTest<TargetCase> {
protected:
    void SetUp() override { prepare(GetParam().way); }
};

TEST_P(MoveNoReplaceTargets, AnExistingTargetIsNeverReplaced)
{
    // kept.jpg gives LinkToFile a real file to point at, and its place in the listing shows it is
    // still there.
    writeFile(folders.destination + "/kept.jpg", "KEPT");
    switch (GetParam().existing) {
    case Existing::File:
        writeFile(folders.target, "OLD");
        break;
    case Existing::LinkToFile:
        makeLink("kept.jpg", folders.target);
        break;
    case Existing::DanglingLink:
        makeLink("nowhere.jpg", folders.target);
        break;
    case Existing::EmptyFolder:
        ASSERT_TRUE(QDir(folders.destination).mkdir("neg1.jpg"));
        break;
    case Existing::Folder:
        ASSERT_TRUE(QDir(folders.destination).mkdir("neg1.jpg"));
        writeFile(folders.target + "/inner", "INNER");
        break;
    }
    // Taken after the target is set up, so any change the failed move makes to the destination
    // shows as a different listing.
    const QStringList before = listing(folders.destination);

    EXPECT_FALSE(moveNoReplace(folders.photo, folders.target));
    EXPECT_EQ(listing(folders.destination), before);
    // The dangling link at the target must not be followed: no file may appear at the name it
    // holds.
    EXPECT_FALSE(QFileInfo::exists(folders.destination + "/nowhere.jpg"));
    expectSamePhoto(folders.photo, folders.bytes);
}

INSTANTIATE_TEST_SUITE_P(Ways, MoveNoReplaceWays,
                         ::testing::Values(Way::Rename, Way::CopyThroughSeam, Way::OtherFileSystem), wayName);

INSTANTIATE_TEST_SUITE_P(
    Targets, MoveNoReplaceTargets,
    ::testing::ValuesIn([] {
        // Every way is paired with every kind of target, giving three times five, fifteen cases.
        std::vector<TargetCase> cases;
        for (const Way way : {Way::Rename, Way::CopyThroughSeam, Way::OtherFileSystem})
            for (const Existing existing :
                 {Existing::File, Existing::LinkToFile, Existing::DanglingLink, Existing::EmptyFolder, Existing::Folder})
                cases.push_back({way, existing});
        return cases;
    }()),
    targetCaseName);

// A copy onto another file system that fails at any step leaves nothing at the target (no cut
// file, no temporary file: the room goes back) and the source whole.
struct FailingStep {
    const char* name;
    SaveStep step;
    // Handed to FailingSaves with the step. The three Write rows range from failing before any
    // byte, through partway, to one byte short of the 300 KiB photo.
    std::size_t afterBytes;
};

void PrintTo(const FailingStep& s, std::ostream* out) { *out << s.name; }

class MoveCopyFails : public ::testing::TestWithParam<FailingStep> {};

TEST_P(MoveCopyFails, NothingAtTheTargetAndTheSourceWhole)
{
    MoveFolders folders;
    ASSERT_TRUE(folders.root.isValid());
    MovesToOtherFileSystem otherFileSystem;
    FailingSaves failing(GetParam().step, GetParam().afterBytes);

    errno = 0;
    EXPECT_FALSE(moveNoReplace(folders.photo, folders.target));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(failing.saves(), 1);
    // The listing includes hidden entries, so a leftover temporary file fails the check, and the
    // message names it.
    EXPECT_TRUE(QDir(folders.destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << listing(folders.destination).join(' ').toStdString();
    expectSamePhoto(folders.photo, folders.bytes);
}

INSTANTIATE_TEST_SUITE_P(Steps, MoveCopyFails,
                         ::testing::Values(FailingStep{"NothingWritten", SaveStep::Write, 0},
                                           FailingStep{"CutAfter73728Bytes", SaveStep::Write, 73'728},
                                           FailingStep{"LastChunk", SaveStep::Write, 300 * 1024 - 1},
                                           FailingStep{"Flush", SaveStep::Flush, 0},
                                           FailingStep{"Sync", SaveStep::Sync, 0},
                                           FailingStep{"ShortFile", SaveStep::ShortFile, 0}),
                         [](const ::testing::TestParamInfo<FailingStep>& info) { return std::string(info.param.name); });

TEST(MoveNoReplace, ASourceThatCannotBeRemovedTakesTheCopyBack)
{
    MoveFolders folders;
    ASSERT_TRUE(folders.root.isValid());
    // With source removal set to fail, the move must take its finished copy back: the destination
    // ends empty and errno is EACCES.
    MovesToOtherFileSystem otherFileSystem(/*sourceRemovalFails=*/true);

    errno = 0;
    EXPECT_FALSE(moveNoReplace(folders.photo, folders.target));
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(QDir(folders.destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    expectSamePhoto(folders.photo, folders.bytes);

    // The same holds for a link: it stays at the source with its text, and no copy of it is left.
    const QString link = folders.source + "/link.jpg";
    makeLink("photo1.jpg", link);
    EXPECT_FALSE(moveNoReplace(link, folders.target));
    EXPECT_EQ(linkContent(link), "photo1.jpg");
    EXPECT_TRUE(QDir(folders.destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// Another program makes the target while the copy is under way: the copy must not take its
// name, whatever the check before the copy saw.
TEST(MoveNoReplace, ATargetMadeDuringTheCopyIsKept)
{
    MoveFolders folders;
    ASSERT_TRUE(folders.root.isValid());
    MovesToOtherFileSystem otherFileSystem;

    // Wraps the real file sink and forwards every call, except that sync first creates the target
    // with NewOnly. The target therefore appears after the copy has started and after any check
    // made before it.
    class IntrudingSink final : public platform::SaveSink {
    public:
        IntrudingSink(int fd, QString intruder) : m_real(platform::makeFileSaveSink(fd)), m_intruder(std::move(intruder)) {}
        bool write(const char* data, std::size_t size) override { return m_real->write(data, size); }
        bool flush() override { return m_real->flush(); }
        bool writeAt(std::int64_t offset, const char* data, std::size_t size) override
        {
            return m_real->writeAt(offset, data, size);
        }
        bool sync() override
        {
            QFile other(m_intruder);
            if (!other.open(QIODevice::WriteOnly | QIODevice::NewOnly) || other.write("THEIRS") != 6)
                return false;
            return m_real->sync();
        }
        std::int64_t size() override { return m_real->size(); }

    private:
        std::unique_ptr<platform::SaveSink> m_real;
        QString m_intruder;
    };
    const QString target = folders.target;
    // setSaveSinkFactory returns the factory it replaces, which is put back right after the move
    // so later tests get the real sinks.
    auto previous = platform::setSaveSinkFactory(
        [target](int fd) -> std::unique_ptr<platform::SaveSink> { return std::make_unique<IntrudingSink>(fd, target); });

    errno = 0;
    const bool moved = moveNoReplace(folders.photo, folders.target);
    // errno is read before the factory is restored, so the checked value is the move's own.
    const int error = errno;
    platform::setSaveSinkFactory(std::move(previous));

    EXPECT_FALSE(moved);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(QDir(folders.destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"neg1.jpg"}));
    // The other file keeps its name and its six bytes; the copy took no name and left no temporary
    // entry.
    EXPECT_EQ(readFile(folders.target), "THEIRS");
    expectSamePhoto(folders.photo, folders.bytes);
}

TEST(MoveNoReplace, AFolderIsNotMovedAcrossFileSystems)
{
    MoveFolders folders;
    ASSERT_TRUE(folders.root.isValid());
    MovesToOtherFileSystem otherFileSystem;
    const QStringList before = listing(folders.source);

    errno = 0;
    // Across file systems a folder is refused with EXDEV, and nothing is copied.
    EXPECT_FALSE(moveNoReplace(folders.source, folders.destination + "/moved"));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_EQ(listing(folders.source), before);
    EXPECT_TRUE(QDir(folders.destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST(MoveNoReplace, AMissingSourceMovesNothing)
{
    for (const bool otherFileSystem : {false, true}) {
        MoveFolders folders;
        ASSERT_TRUE(folders.root.isValid());
        // The seam sits in an optional so it exists only in the copy pass and ends with that
        // iteration.
        std::optional<MovesToOtherFileSystem> seam;
        if (otherFileSystem)
            seam.emplace();
        errno = 0;
        EXPECT_FALSE(moveNoReplace(folders.source + "/gone.jpg", folders.target)) << otherFileSystem;
        EXPECT_EQ(errno, ENOENT) << otherFileSystem;
        EXPECT_TRUE(QDir(folders.destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
}

// The installer's copy still replaces what is at the target, a link included (never followed).
TEST(CopyThroughTemporary, ReplacingStillRenamesOverTheTarget)
{
    MoveFolders folders;
    ASSERT_TRUE(folders.root.isValid());
    writeFile(folders.destination + "/kept.jpg", "KEPT");
    // The link at the target names kept.jpg; replacing it must swap the link for the copy and
    // leave kept.jpg as it was.
    makeLink("kept.jpg", folders.target);

    EXPECT_EQ(platform::copyThroughTemporary(folders.photo, folders.destination, folders.target), platform::CopyResult::Copied);
    EXPECT_FALSE(QFileInfo(folders.target).isSymLink());
    EXPECT_EQ(readFile(folders.target), folders.bytes);
    // Called without options, the copy gets 0644, not the source's 0640.
    EXPECT_EQ(statusOf(folders.target).st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(folders.destination + "/kept.jpg"), "KEPT");
    EXPECT_EQ(readFile(folders.photo), folders.bytes);
}

TEST(CopyThroughTemporary, KeepingReportsTheExistingTarget)
{
    MoveFolders folders;
    ASSERT_TRUE(folders.root.isValid());
    writeFile(folders.target, "OLD");
    // With Keep, an existing target makes the copy stop with TargetExists, whose text is checked
    // next.
    EXPECT_EQ(platform::copyThroughTemporary(folders.photo, folders.destination, folders.target,
                                             {platform::ExistingTarget::Keep, platform::CopyAttributes::Kept}),
              platform::CopyResult::TargetExists);
    EXPECT_EQ(platform::copyResultText(platform::CopyResult::TargetExists), "already exists");
    EXPECT_EQ(readFile(folders.target), "OLD");
    EXPECT_EQ(QDir(folders.destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"neg1.jpg"}));
}

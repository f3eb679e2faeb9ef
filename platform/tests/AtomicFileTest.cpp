/*
 * Tests atomic saves: an AtomicFile is opened, written or copied into, then committed or
 * discarded, and saveFileAtomically does the same in one call. Each fixture test works in its own
 * temporary folder and checks the target's bytes, its permissions and that no second name is left
 * beside it. FailingSaves makes the chosen step of a save fail, SmallTmpfs gives a real disk that
 * can be filled, and tests of links, pipes and loops check which targets are refused.
 */
#include "platform/AtomicFile.h"
#include "platform/testing/FailingSaves.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::saveFileAtomically;
using platform::testing::FailingSaves;
using platform::testing::SaveStep;
using platform::testing::SmallTmpfs;

namespace {

// A file that cannot be opened reads as an empty string, since the stream fails before the first
// byte.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The set is sorted and holds each name once, so comparing it with a one-name set proves no
// temporary file was left in the folder.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// QTemporaryDir makes a fresh folder per test and removes it with the fixture, so names never
// carry over between tests.
class AtomicFileTest : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string folder() const { return m_dir.path().toStdString(); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AtomicFileTest, NewFileGetsTheBytesAndTheUsualPermissions)
{
    // A fixed mask of 022 makes the expected mode certain: 0666 minus 022 gives rw-r--r--. The old
    // mask is put back so later tests run with the process's own.
    const mode_t old = ::umask(022);
    std::string error;
    EXPECT_TRUE(saveFileAtomically(file("new.txt"), "hello\n", &error)) << error;
    ::umask(old);
    EXPECT_EQ(readBytes(file("new.txt")), "hello\n");
    // Masking with perms::all drops the set-id and sticky bits, comparing only the nine permission
    // bits.
    EXPECT_EQ(fs::status(file("new.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(namesIn(folder()), std::set<std::string>{"new.txt"});
    EXPECT_EQ(error, "");
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissions)
{
    writeBytes(file("a.txt"), "old content");
    // 0640 differs from what the umask would give a new file, so the check shows the old mode is
    // carried over rather than made afresh.
    fs::permissions(file("a.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(saveFileAtomically(file("a.txt"), "new"));
    EXPECT_EQ(readBytes(file("a.txt")), "new");
    EXPECT_EQ(fs::status(file("a.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFileTest, StreamedWritesAndACopyLandInOrder)
{
    // More than the sink's buffer, in pieces of several sizes, and a copied file after them.
    std::string big(200 * 1024, '\0');
    // Byte i holds i*7 cut to a char (byte 1 is 7, byte 2 is 14), so a piece written out of order
    // or twice shows in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    writeBytes(file("source.bin"), big);

    AtomicFile out(file("out.bin"));
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.write("head:"));
    ASSERT_TRUE(out.write(big.substr(0, 100)));
    ASSERT_TRUE(out.write(big.substr(100)));
    const int fd = ::open(file("source.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(out.copyFrom(fd));
    ::close(fd);
    // 5 bytes of "head:" plus the 204800 written bytes plus 204800 copied bytes: 409605.
    EXPECT_EQ(out.written(), static_cast<std::int64_t>(5 + 2 * big.size()));
    ASSERT_TRUE(out.commit()) << out.error();
    EXPECT_EQ(readBytes(file("out.bin")), "head:" + big + big);
}

TEST_F(AtomicFileTest, DiscardedOrAbandonedSaveLeavesTheTargetAlone)
{
    writeBytes(file("keep.txt"), "precious");
    {
        AtomicFile out(file("keep.txt"));
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write("replacement"));
        // Neither commit nor discard: going out of scope drops the temporary file.
    }
    // A second save of the same target shows the abandoned one above left neither the temporary
    // file nor a changed target.
    AtomicFile out(file("keep.txt"));
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.write("replacement"));
    out.discard();
    // Once discarded, the save has nothing to commit, so the target keeps its old bytes.
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(readBytes(file("keep.txt")), "precious");
    EXPECT_EQ(namesIn(folder()), std::set<std::string>{"keep.txt"});
}

// ---------------------------------------------------------------------------------------
// Every failing step keeps the old file whole, leaves nothing behind and says why.

struct FailingStepCase {
    const char* name;
    SaveStep step;
    // Bytes written in the one call to write; half of them is given to FailingSaves.
    std::size_t contentBytes;
    // Text the error message must contain for this case.
    const char* errorPart;
};

class AtomicFileFailingStep : public AtomicFileTest, public ::testing::WithParamInterface<FailingStepCase> {};

TEST_P(AtomicFileFailingStep, OldFileStaysWholeAndTheSaveFails)
{
    const FailingStepCase& c = GetParam();
    const std::string old = "the old content, which must survive\n";
    writeBytes(file("project.cvproj"), old);
    // For ShortFile the half is the count that reaches the disk: 2064 / 2 = 1032, which is the
    // count errorPart names.
    FailingSaves failing(c.step, c.contentBytes / 2);

    AtomicFile out(file("project.cvproj"));
    ASSERT_TRUE(out.open());
    const bool wrote = out.write(std::string(c.contentBytes, 'n'));
    // Only a failing Write shows in write itself; the other steps fail later, inside commit.
    EXPECT_EQ(wrote, c.step != SaveStep::Write);
    EXPECT_FALSE(out.commit());
    // The message must name the target's path as well as the reason.
    EXPECT_NE(out.error().find(file("project.cvproj")), std::string::npos) << out.error();
    EXPECT_NE(out.error().find(c.errorPart), std::string::npos) << out.error();
    EXPECT_EQ(readBytes(file("project.cvproj")), old);
    EXPECT_EQ(namesIn(folder()), std::set<std::string>{"project.cvproj"});
    // Exactly one save went through the failing seam, so the failure seen belongs to this save.
    EXPECT_EQ(failing.saves(), 1);
}

// Each case is named by its name field, so a failure reads as, for example,
// Steps/AtomicFileFailingStep.OldFileStaysWholeAndTheSaveFails/ShortFileOnDisk.
INSTANTIATE_TEST_SUITE_P(
    Steps, AtomicFileFailingStep,
    ::testing::Values(FailingStepCase{"WriteOfALargeFile", SaveStep::Write, 300000, "No space left on device"},
                      FailingStepCase{"WriteOfASmallFile", SaveStep::Write, 1376, "No space left on device"},
                      FailingStepCase{"FinalFlushOfASmallFile", SaveStep::Flush, 1376, "No space left on device"},
                      FailingStepCase{"SyncToDisk", SaveStep::Sync, 4096, "No space left on device"},
                      FailingStepCase{"ShortFileOnDisk", SaveStep::ShortFile, 2064, "1032 of 2064 bytes reached the disk"}),
    [](const ::testing::TestParamInfo<FailingStepCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// What the target is.

TEST_F(AtomicFileTest, LinkIsFollowedAndItsTargetReplaced)
{
    fs::create_directory(file("real"));
    writeBytes(file("real/list.txt"), "old");
    // The relative link resolves against its own folder, and a second link on top makes a chain of
    // two to follow.
    fs::create_symlink("real/list.txt", file("relative-link"));
    fs::create_symlink(file("relative-link"), file("link-to-link"));

    ASSERT_TRUE(saveFileAtomically(file("link-to-link"), "new"));
    // Both links must still be links: the save replaces only the file at the end of the chain.
    EXPECT_TRUE(fs::is_symlink(file("link-to-link")));
    EXPECT_TRUE(fs::is_symlink(file("relative-link")));
    EXPECT_EQ(readBytes(file("real/list.txt")), "new");
    // No temporary file is left in the folder where the real file was replaced.
    EXPECT_EQ(namesIn(file("real")), std::set<std::string>{"list.txt"});

    // A dangling link makes its target.
    fs::create_symlink("real/made.txt", file("dangling"));
    // The link points at a file not yet there, so the save must create real/made.txt and keep the
    // link.
    ASSERT_TRUE(saveFileAtomically(file("dangling"), "made"));
    EXPECT_TRUE(fs::is_symlink(file("dangling")));
    EXPECT_EQ(readBytes(file("real/made.txt")), "made");
}

TEST_F(AtomicFileTest, TargetThatIsNoRegularFileIsRefusedAndKept)
{
    fs::create_directory(file("folder"));
    ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
    fs::create_symlink(file("pipe"), file("link-to-pipe"));
    std::vector<std::pair<std::string, std::string>> cases = {
        {file("folder"), "it is a folder"},
        {file("pipe"), "is not a regular file"},
        {file("link-to-pipe"), "is not a regular file"},
    };
    // A device node of its own (root only), so that no real device is ever at stake.
    if (::geteuid() == 0 && ::mknod(file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.emplace_back(file("null"), "is not a regular file");

    // Each refusal must give a reason naming what the target is.
    for (const auto& [path, refusal] : cases) {
        std::string error;
        EXPECT_FALSE(saveFileAtomically(path, "data", &error)) << path;
        EXPECT_NE(error.find(refusal), std::string::npos) << path << ": " << error;
    }
    EXPECT_TRUE(fs::is_directory(file("folder")));
    EXPECT_TRUE(fs::is_fifo(file("pipe")));
    EXPECT_TRUE(fs::is_symlink(file("link-to-pipe")));
    if (fs::exists(file("null"))) {
        EXPECT_TRUE(fs::is_character_file(file("null")));
    }
    // The refused folder stays empty, so no temporary file was made inside it.
    EXPECT_EQ(namesIn(file("folder")), std::set<std::string>{});
}

TEST_F(AtomicFileTest, LinkLoopIsRefused)
{
    // a and b point at each other, so resolving either never ends and the system reports too many
    // links.
    fs::create_symlink(file("b"), file("a"));
    fs::create_symlink(file("a"), file("b"));
    std::string error;
    EXPECT_FALSE(saveFileAtomically(file("a"), "data", &error));
    EXPECT_NE(error.find("too many symbolic links"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_symlink(file("a")));
}

TEST_F(AtomicFileTest, MissingFolderIsAFailureWithItsReason)
{
    std::string error;
    EXPECT_FALSE(saveFileAtomically(file("no-such-folder/x.txt"), "data", &error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------
// A real full disk: a tmpfs of 64 KiB filled to the last byte.

TEST(AtomicFileFullDisk, OldFileSurvivesAndASaveWorksOnceThereIsRoom)
{
    // Mounting may be denied outside root; the test is then skipped with the stated reason.
    SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const std::string old(1376, 'o');
    writeBytes(disk.file("project.cvproj"), old);
    // Filling takes the last free byte, so any new data must fail for want of space.
    ASSERT_TRUE(disk.fill());

    // Smaller than any buffer (the bytes only fail at the flush) and larger than the disk.
    for (const std::size_t size : {std::size_t(1376), std::size_t(4096), std::size_t(200 * 1024)}) {
        std::string error;
        EXPECT_FALSE(saveFileAtomically(disk.file("project.cvproj"), std::string(size, 'n'), &error)) << size;
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_EQ(readBytes(disk.file("project.cvproj")), old) << size;
        // Only the filler and the old target remain after each failed size.
        EXPECT_EQ(namesIn(disk.path()), (std::set<std::string>{".filler", "project.cvproj"})) << size;
    }

    // Removing the filler frees the space, showing the failures came from the full disk and not
    // from a broken target.
    fs::remove(disk.file(".filler"));
    ASSERT_TRUE(saveFileAtomically(disk.file("project.cvproj"), "new"));
    EXPECT_EQ(readBytes(disk.file("project.cvproj")), "new");
}

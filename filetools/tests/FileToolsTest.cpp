/*
 * Tests the two helpers the copy depends on: numberedName(), which builds a destination path from
 * a folder, a prefix, a number and the extension of the entry's name, and folderSnapshot(), which
 * lists every entry of a folder sorted by name without regard to case, or gives nothing when the
 * folder cannot be read.
 */
#include "filetools/FolderSnapshot.h"
#include "filetools/NumberedName.h"
#include "platform/testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using platform::testing::writeFile;

// The extension is taken from the last dot with its case kept: archive.tar.gz gives .gz, README
// gives none, and .hidden keeps its whole name. Negative numbers and numbers past 32 bits are
// written out in full.
TEST(NumberedName, ExtensionFromTheLastDot)
{
    const struct {
        const char* entry;
        long long number;
        const char* expected;
    } cases[] = {
        {"a.png", 1, "/d/shot1.png"},
        {"clip.jpeg", 2, "/d/shot2.jpeg"},
        {"README", 3, "/d/shot3"},
        {"archive.tar.gz", 4, "/d/shot4.gz"},
        {"b.PNG", 5, "/d/shot5.PNG"},
        {"x.png", -2, "/d/shot-2.png"},
        {".hidden", 6, "/d/shot6.hidden"},
        {"big.jpg", 5000000000LL, "/d/shot5000000000.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filetools::numberedName("/d", {"shot"}, c.number, c.entry), QString(c.expected)) << c.entry;
}

// The listing holds entries of every kind (hidden file, folder, pipe, dangling link), sorted so
// that b.PNG comes before C.png.
TEST(FolderSnapshot, EveryEntrySortedCaseInsensitively)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"b.PNG", "a.jpg", "C.png", ".hidden", "notes.txt"})
        writeFile(dir.filePath(name), "x");
    QDir(dir.path()).mkdir("sub");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    QFile::link(dir.filePath("nowhere"), dir.filePath("dangling"));

    EXPECT_EQ(filetools::folderSnapshot(dir.path()),
              QStringList({".hidden", "a.jpg", "b.PNG", "C.png", "dangling", "notes.txt", "pipe", "sub"}));
    // A folder that cannot be read is nothing, never an empty list; an empty one is empty.
    EXPECT_FALSE(filetools::folderSnapshot(dir.filePath("gone")).has_value());
    EXPECT_FALSE(filetools::folderSnapshot(dir.filePath("notes.txt")).has_value());
    EXPECT_FALSE(filetools::folderSnapshot(dir.filePath("notes.txt/inner")).has_value());
    EXPECT_FALSE(filetools::folderSnapshot("").has_value());
    QDir(dir.path()).mkdir("empty");
    // An empty but readable folder gives an empty list, unlike a missing path, a file, a path
    // through a file, or an empty path, which all give nothing.
    EXPECT_EQ(filetools::folderSnapshot(dir.filePath("empty")), QStringList());
}

} // namespace

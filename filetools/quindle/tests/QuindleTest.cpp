/*
 * Drives the Quindle dialog through its controls, found by object name, and also calls the list
 * functions directly, then checks the files on disk, the toasts and the dialog's result. A
 * DialogDriver queues folder answers in the hook before each picker click, so a choice must be
 * queued before its button is pressed. Each test, or each case in a loop, builds a fresh temporary
 * work area, and the failure seams (entry failures, failing saves, unenterable folders, another
 * file system, a small tmpfs) are set up inside the test that needs them. Most cases compare a
 * listing taken before Create with one taken after, to show that nothing changed.
 */
#include "filetools/EntryAccess.h"
#include "filetools/testing/ToastActionHook.h"
#include "filetools/testing/UnenterableFolder.h"
#include "filetools/quindle/CQuindleDlg.h"
#include "filetools/quindle/NegativeList.h"
#include "platform/testing/FailingSaves.h"
#include "platform/testing/OtherFileSystem.h"
#include "platform/testing/TestFiles.h"
#include "platform/testing/RecordingUiHook.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <string_view>
#include <unistd.h>

namespace {

using platform::testing::listing;
using platform::testing::readFile;
using platform::testing::writeFile;

// A temporary work area holding a source folder with the usual fixture.
struct Fixture {
    QTemporaryDir root;
    QString src;
    QString dst;
    // The names sort as a.jpg, b.PNG, c.png, notes.txt, sub. Only a.jpg and c.png pass the
    // lower-case image test, and sub/inner.png lies below the top level, so it is never listed
    // itself.
    Fixture()
    {
        src = root.filePath("src");
        dst = root.filePath("dst");
        QDir(root.path()).mkdir("src");
        QDir(root.path()).mkdir("dst");
        writeFile(src + "/a.jpg", "A");
        writeFile(src + "/b.PNG", "B");
        writeFile(src + "/c.png", "C");
        writeFile(src + "/notes.txt", "N");
        QDir(src).mkdir("sub");
        writeFile(src + "/sub/inner.png", "I");
    }
};

// Presses dialog controls by object name. The hook records each toast and answers folder pickers
// from folderAnswers in the order they were queued.
struct DialogDriver {
    filetools::testing::ToastActionHook hook;
    CQuindleDlg dlg;

    void chooseSource(const QString& folder)
    {
        // The answer is queued before the click because the picker takes it while the click is
        // being handled.
        hook.folderAnswers.push_back(folder);
        click("1001");
    }
    void chooseDestination(const QString& folder)
    {
        hook.folderAnswers.push_back(folder);
        click("1006");
    }
    void click(const char* id)
    {
        // findChild looks the control up by object name, so these ids must match the names the
        // dialog gives its controls.
        auto* b = dlg.findChild<QPushButton*>(id);
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void type(const char* id, const QString& text)
    {
        auto* e = dlg.findChild<QLineEdit*>(id);
        ASSERT_NE(e, nullptr) << id;
        e->setText(text);
    }
    void setCopyAndRename(bool on) { dlg.findChild<QCheckBox*>("1007")->setChecked(on); }
    // Fills every field Copy and Rename needs but leaves Create (1002) to the caller, so a test
    // can set hooks or show the dialog first.
    void renameInto(const QString& source, const QString& destination, const QString& prefix,
                    const QString& first, const QString& list)
    {
        chooseSource(source);
        chooseDestination(destination);
        setCopyAndRename(true);
        type("1008", prefix);
        type("1009", first);
        type("1003", list);
    }
};

TEST(Quindle, PlainListHoldsLowerCaseImagesInOrderAndMovesNothing)
{
    Fixture fx;
    const QString list = fx.root.filePath("neg.txt");
    const QStringList before = listing(fx.src);

    DialogDriver d;
    d.chooseSource(fx.src);
    d.type("1003", list);
    d.click("1002");

    // Only a.jpg and c.png are listed. b.PNG fails the lower-case test, notes.txt is not an image,
    // and sub/inner.png is below the top level.
    EXPECT_EQ(readFile(list), (fx.src + "/a.jpg\r\n" + fx.src + "/c.png\r\n").toUtf8());
    EXPECT_EQ(listing(fx.src), before);
    ASSERT_EQ(d.hook.toasts.size(), 1u);
    EXPECT_EQ(d.hook.toasts[0].text, "File List Created!");
    // A success toast lasts 7000 ms, while the refusals in RefusalsTouchNothing last 4000 ms.
    EXPECT_EQ(d.hook.toasts[0].durationMs, 7000);
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
}

TEST(Quindle, CopyAndRenameMovesAndNumbersEveryEntry)
{
    Fixture fx;
    const QString list = fx.root.filePath("neg.txt");

    DialogDriver d;
    d.renameInto(fx.src, fx.dst, "img", "5", list);
    d.click("1002");

    // With prefix img from 5, the entries take 5 to 9 in name order: a.jpg becomes img5, b.PNG
    // img6, c.png img7, notes.txt img8, and sub becomes img9 with its contents. Only img5.jpg and
    // img7.png are listed.
    EXPECT_EQ(readFile(list), (fx.dst + "/img5.jpg\r\n" + fx.dst + "/img7.png\r\n").toUtf8());
    EXPECT_EQ(listing(fx.dst), QStringList({"img5.jpg 41", "img6.PNG 42", "img7.png 43", "img8.txt 4e", "img9/",
                                            "img9/inner.png 49"}));
    // Every entry moved, the subfolder included, so the source is left empty.
    EXPECT_TRUE(listing(fx.src).isEmpty());
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File List Created!"}));
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
}

// The closing toast serves events too. A Create that arrives under it would list the source
// again, which Copy and Rename has emptied, and write an empty list over the good one.
TEST(Quindle, ACreateDuringTheClosingToastStartsNothing)
{
    Fixture fx;
    const QString list = fx.root.filePath("neg.txt");
    DialogDriver d;
    // The hook presses Create again while the success toast is up. actionsRun below shows that
    // this nested press really happened.
    d.hook.duringToast("File List Created!", [&] { d.click("1002"); });
    d.renameInto(fx.src, fx.dst, "img", "5", list);
    d.click("1002");

    ASSERT_EQ(d.hook.actionsRun, 1);
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File List Created!"}));
    // The list still names the moved files, so the nested press wrote nothing over it.
    EXPECT_EQ(readFile(list), (fx.dst + "/img5.jpg\r\n" + fx.dst + "/img7.png\r\n").toUtf8());
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
}

TEST(Quindle, ExistingTargetIsKeptAndTheFailureCounted)
{
    Fixture fx;
    const QString list = fx.root.filePath("neg.txt");
    // A file already holds img5.jpg, the new name that a.jpg would take.
    writeFile(fx.dst + "/img5.jpg", "OLD");

    DialogDriver d;
    d.renameInto(fx.src, fx.dst, "img", "5", list);
    d.dlg.show();
    d.click("1002");

    // The existing target keeps its content and a.jpg stays in the source. c.png still becomes
    // img7, so the failure does not shift later numbers.
    EXPECT_EQ(readFile(fx.dst + "/img5.jpg"), "OLD");
    EXPECT_EQ(readFile(fx.src + "/a.jpg"), "A");
    EXPECT_EQ(readFile(list), (fx.dst + "/img7.png\r\n").toUtf8());
    ASSERT_EQ(d.hook.toasts.size(), 1u);
    EXPECT_EQ(d.hook.toasts[0].text, "File List Created, but 1 entry failed!");
    EXPECT_EQ(d.hook.toasts[0].durationMs, 7000);
    // After any failure the dialog stays open and is not accepted.
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_NE(d.dlg.result(), QDialog::Accepted);
}

// Copy and Rename from a source the operator may list but not enter (mode 0444): not one
// entry moves, so an existing list stays exactly as it was (and none is made), and the
// operator is told. Root enters any folder, so the seam stands in for the folder there.
using filetools::testing::Unenterable;

class QuindleUnenterableSource : public ::testing::TestWithParam<Unenterable> {
protected:
    void SetUp() override
    {
        // Skips the case when this way cannot keep the folder from being entered.
        if (!filetools::testing::canMakeUnenterable(GetParam()))
            GTEST_SKIP() << "root enters a folder of mode 0444";
    }
    template <class Job>
    void unentered(Job job)
    {
        // Runs job while fx.src cannot be entered in the way given by the parameter.
        filetools::testing::whileUnenterable(GetParam(), fx.src, job);
    }
    Fixture fx;
};

TEST_P(QuindleUnenterableSource, NotOneMoveKeepsTheExistingList)
{
    const QString list = fx.root.filePath("neg.txt");
    const QByteArray old = "/old/a.jpg\r\n/old/b.png\r\n/old/c.png\r\n";
    writeFile(list, old);
    const QStringList before = listing(fx.root.path());

    DialogDriver d;
    d.renameInto(fx.src, fx.dst, "img", "5", list);
    d.dlg.show();
    unentered([&] { d.click("1002"); });

    EXPECT_EQ(readFile(list), old);
    EXPECT_EQ(listing(fx.root.path()), before);
    // The 5 entries are a.jpg, b.PNG, c.png, notes.txt and sub, and each fails to move.
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! Moving failed for 5 entries; the list is unchanged."}));
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_NE(d.dlg.result(), QDialog::Accepted);
}

TEST_P(QuindleUnenterableSource, NotOneMoveMakesNoList)
{
    const QString list = fx.root.filePath("neg.txt");
    quindle::ListResult result;
    unentered([&] {
        // The fields follow ListJob order: source, destination, copyAndRename, names (prefix img,
        // first number 5), listPath.
        result = quindle::createNegativeList({fx.src, fx.dst, true, {"img", 5}, list});
    });
    EXPECT_TRUE(result.noMoveSucceeded);
    EXPECT_FALSE(result.listWritten);
    EXPECT_EQ(result.moved, 0);
    EXPECT_EQ(result.failures, 5);
    // No list existed before, and none is made when no move succeeds.
    EXPECT_FALSE(QFileInfo::exists(list));
    EXPECT_TRUE(QDir(fx.dst).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, QuindleUnenterableSource, ::testing::Values(Unenterable::Seam, Unenterable::Mode0444),
                         filetools::testing::unenterableName);

// When some moves fail, the list names exactly the files that are there under their listed
// names: the moved images, not the ones that stayed behind.
TEST(Quindle, WhenSomeMovesFailTheListNamesExactlyTheFilesThatAreThere)
{
    Fixture fx;
    const QString list = fx.root.filePath("neg.txt");
    writeFile(list, "the old list\r\n");
    // The moves of b.PNG and c.png fail, while a.jpg still moves to img5.jpg.
    filetools::ScopedEntryFailures failing([](const QString& path) { return path.endsWith("/c.png") || path.endsWith("/b.PNG"); });

    DialogDriver d;
    d.renameInto(fx.src, fx.dst, "img", "5", list);
    d.dlg.show();
    d.click("1002");

    const QByteArray written = readFile(list);
    EXPECT_EQ(written, (fx.dst + "/img5.jpg\r\n").toUtf8());
    // Splitting on LF leaves the CR at the end of each line, and chopped(1) removes it. Every
    // remaining path must name an existing file.
    for (const QByteArray& line : written.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(QFileInfo(QString::fromUtf8(line.chopped(1))).isFile()) << line.toStdString();
        }
    }
    // c.png stays in the source with its content, and its new name img7.png was never made.
    EXPECT_EQ(readFile(fx.src + "/c.png"), "C");
    EXPECT_FALSE(QFileInfo::exists(fx.dst + "/img7.png"));
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File List Created, but 2 entries failed!"}));
    EXPECT_TRUE(d.dlg.isVisible());
}

TEST(Quindle, RefusalsTouchNothing)
{
    Fixture fx;
    // srclink points at the source, so a destination reached through it must also be caught as the
    // source.
    ASSERT_TRUE(QFile::link(fx.src, fx.root.filePath("srclink")));
    const QString list = fx.root.filePath("neg.txt");
    const struct {
        const char* name;
        bool source;
        QString destination;
        bool copy;
        QString listPath;
        const char* toast;
        // Defaults to a valid prefix, which only the two prefix cases override.
        QString prefix = "img";
    } cases[] = {
        {"no source", false, fx.dst, true, list, "No can do! Needs a source directory."},
        {"no destination", true, "", true, list, "No can do! Needs a destination directory."},
        {"same folder", true, fx.src, true, list, "No can do! Destination must be different than source."},
        {"trailing slash", true, fx.src + "/", true, list, "No can do! Destination must be different than source."},
        {"symlink", true, fx.root.filePath("srclink"), true, list,
         "No can do! Destination must be different than source."},
        {"no list path", true, fx.dst, false, "", "No can do! Needs an output file name."},
        // Moves outside the destination.
        {"prefix with a slash", true, fx.dst, true, list, "No can do! The prefix cannot hold a folder separator.",
         "../img"},
        {"prefix with a backslash", true, fx.dst, true, list,
         "No can do! The prefix cannot hold a folder separator.", "x\\img"},
    };
    // Each case gets a fresh driver and dialog. The work area is shared, so each case takes its
    // own listing just before Create.
    for (const auto& c : cases) {
        const QStringList before = listing(fx.root.path());
        DialogDriver d;
        // Without a source no picker runs, and the source stays empty.
        if (c.source)
            d.chooseSource(fx.src);
        if (!c.destination.isEmpty())
            d.chooseDestination(c.destination);
        d.setCopyAndRename(c.copy);
        d.type("1003", c.listPath);
        d.type("1008", c.prefix);
        d.dlg.show();
        d.click("1002");
        ASSERT_EQ(d.hook.toasts.size(), 1u) << c.name;
        EXPECT_EQ(d.hook.toasts[0].text, c.toast) << c.name;
        EXPECT_EQ(d.hook.toasts[0].durationMs, 4000) << c.name;
        EXPECT_TRUE(d.dlg.isVisible()) << c.name;
        // A refusal leaves every file and folder in the work area as it was.
        EXPECT_EQ(listing(fx.root.path()), before) << c.name;
    }
}

TEST(Quindle, UnwritableListPathMovesNothing)
{
    Fixture fx;
    writeFile(fx.root.filePath("plainfile"), "P");
    // One list path is an existing folder and the other lies under a regular file, so neither can
    // be written. Copy and Rename is on, so any move made before the write would show in the
    // listing.
    for (const QString& list : {fx.root.filePath("dst"), fx.root.filePath("plainfile/neg.txt")}) {
        const QStringList before = listing(fx.root.path());
        DialogDriver d;
        d.chooseSource(fx.src);
        d.chooseDestination(fx.dst);
        d.setCopyAndRename(true);
        d.type("1003", list);
        d.dlg.show();
        d.click("1002");
        EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! Cannot write " + list}));
        EXPECT_EQ(listing(fx.root.path()), before);
        EXPECT_TRUE(d.dlg.isVisible());
    }
}

TEST(Quindle, FirstNumberReadLikeTheCRuntime)
{
    const struct {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {{"", "n0.jpg", "n1.png"}, {"x", "n0.jpg", "n1.png"}, {"12ab", "n12.jpg", "n13.png"},
                 {"-2", "n-2.jpg", "n-1.png"}};
    // Each case gets its own work area because a run moves both files out of src.
    for (const auto& c : cases) {
        QTemporaryDir root;
        QDir(root.path()).mkdir("src");
        QDir(root.path()).mkdir("dst");
        writeFile(root.filePath("src/a.jpg"), "A");
        writeFile(root.filePath("src/b.png"), "B");
        DialogDriver d;
        d.renameInto(root.filePath("src"), root.filePath("dst"), "n", c.text, root.filePath("list.txt"));
        d.click("1002");
        // The first number is read like atoi. An empty field or x gives 0, 12ab gives 12 and -2
        // gives -2. The second entry takes the next number, so n-2.jpg is followed by n-1.png.
        EXPECT_EQ(readFile(root.filePath("list.txt")),
                  (root.filePath("dst/") + c.first + "\r\n" + root.filePath("dst/") + c.second + "\r\n").toUtf8())
            << c.text;
    }
}

// A source that cannot be read is refused: it must never pass for an empty folder, which
// would empty an existing list and end the program with "File List Created!".
TEST(Quindle, UnreadableSourceIsRefusedAndTheOldListKept)
{
    const struct {
        const char* name;
        bool needsNonRoot; // a folder without permissions is readable to root
    } cases[] = {{"vanished", false}, {"not a folder", false}, {"inside a regular file", false},
                 {"no permission", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root can read a folder without permissions, so that case is skipped when running as
        // root.
        if (c.needsNonRoot && ::geteuid() == 0)
            continue;
        Fixture fx;
        const QString list = fx.root.filePath("neg.txt");
        writeFile(list, "/old/a.jpg\r\n/old/b.jpg\r\n");
        writeFile(fx.root.filePath("plain"), "P");
        QString source = fx.src;
        // not a folder points the source at a regular file, and inside a regular file points it at
        // a path under one.
        if (std::string_view(c.name) == "not a folder")
            source = fx.root.filePath("plain");
        if (std::string_view(c.name) == "inside a regular file")
            source = fx.root.filePath("plain/src");
        DialogDriver d;
        d.dlg.show();
        d.chooseSource(source);
        d.type("1003", list);
        // The folder is removed after it was chosen, so the picker accepted it and only Create
        // finds it missing.
        if (std::string_view(c.name) == "vanished") {
            ASSERT_TRUE(QDir(fx.src).removeRecursively());
        }
        if (c.needsNonRoot) {
            // All permission bits are cleared only after the pick, so the dialog has already
            // accepted the folder.
            ASSERT_TRUE(QFile::setPermissions(fx.src, {}));
        }
        d.click("1002");
        // Owner rights come back before the checks so the temporary tree can be removed
        // afterwards.
        if (c.needsNonRoot)
            QFile::setPermissions(fx.src, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! Cannot read " + source + "."}));
        EXPECT_EQ(readFile(list), "/old/a.jpg\r\n/old/b.jpg\r\n");
        EXPECT_TRUE(d.dlg.isVisible());
        EXPECT_NE(d.dlg.result(), QDialog::Accepted);
    }
}

TEST(Quindle, AnEmptyReadableFolderStillGivesAnEmptyList)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("empty");
    writeFile(root.filePath("list.txt"), "old\r\n");
    DialogDriver d;
    d.chooseSource(root.filePath("empty"));
    d.type("1003", root.filePath("list.txt"));
    d.click("1002");
    // An empty folder that can be read counts as success and empties the old list.
    EXPECT_EQ(readFile(root.filePath("list.txt")), "");
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File List Created!"}));
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
}

// A list that cannot reach the disk whole moves nothing: the old list and every entry of the
// source stay as they were, and the operator is told.
TEST(Quindle, FailingListSaveMovesNothingAndKeepsTheOldList)
{
    using platform::testing::SaveStep;
    // Each save step is made to fail in turn, each in its own work area.
    for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Sync, SaveStep::ShortFile}) {
        Fixture fx;
        const QString list = fx.root.filePath("neg.txt");
        writeFile(list, "the old list\r\n");
        const QStringList before = listing(fx.root.path());
        platform::testing::FailingSaves failing(step);

        DialogDriver d;
        d.renameInto(fx.src, fx.dst, "img", "5", list);
        d.dlg.show();
        d.click("1002");

        // Exactly one save happened, the list's, and it came before any move.
        EXPECT_EQ(failing.saves(), 1) << int(step);
        EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! Cannot write " + list})) << int(step);
        // Nothing moved, and the old list is still intact.
        EXPECT_EQ(listing(fx.root.path()), before) << int(step);
        EXPECT_TRUE(d.dlg.isVisible());
    }
}

TEST(Quindle, ListOnAFullDiskMovesNothing)
{
    // The list goes on a small tmpfs, and the test is skipped where that cannot be mounted.
    platform::testing::SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    Fixture fx;
    const QString list = QString::fromStdString(disk.file("neg.txt"));
    writeFile(list, "the old list\r\n");
    // The disk is filled after the old list is written, so the new list cannot fit.
    ASSERT_TRUE(disk.fill());
    const QStringList before = listing(fx.root.path());

    DialogDriver d;
    d.renameInto(fx.src, fx.dst, "img", "5", list);
    d.dlg.show();
    d.click("1002");

    EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! Cannot write " + list}));
    EXPECT_EQ(listing(fx.root.path()), before);
    EXPECT_EQ(readFile(list), "the old list\r\n");
}

// Three photos of the given sizes in a source folder, an empty destination and an existing
// list, all in one work area.
struct PhotoFixture {
    QTemporaryDir root;
    QString src = root.filePath("src");
    QString dst = root.filePath("dst");
    QString list = root.filePath("neg.txt");
    QList<QByteArray> photos;

    explicit PhotoFixture(std::initializer_list<int> sizes)
    {
        QDir(root.path()).mkdir("src");
        QDir(root.path()).mkdir("dst");
        // Each photo starts from a different seed, so the photos differ and a swapped or cut copy
        // would show when contents are compared.
        char seed = 'a';
        for (const int size : sizes) {
            QByteArray bytes(size, '\0');
            for (int i = 0; i < size; ++i)
                bytes[i] = static_cast<char>(seed + i * 13);
            photos.push_back(bytes);
            // The photos are named photo1.jpg, photo2.jpg and so on, in the order of the sizes
            // given.
            writeFile(src + QString("/photo%1.jpg").arg(photos.size()), bytes);
            ++seed;
        }
        // An old list is written first, so a test can see whether it was replaced.
        writeFile(list, "the old list\r\n");
    }
    QString photo(int n) const { return src + QString("/photo%1.jpg").arg(n); }
    QString moved(int n) const { return dst + QString("/neg%1.jpg").arg(n); }
    QStringList entriesOf(const QString& folder) const
    {
        // Hidden and system entries are included, so a leftover temporary or partial copy would
        // show.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Presses Create with Copy and Rename into the destination, prefix "neg" from 1.
    void create(DialogDriver& d) const
    {
        d.renameInto(src, dst, "neg", "1", list);
        d.dlg.show();
        d.click("1002");
    }
};

// Copy and Rename onto another file system copies each photo whole and removes its source.
TEST(Quindle, CopyAndRenameOntoAnotherFileSystemMovesWholePhotos)
{
    // The sizes include 300 KiB, so a larger copy is also checked whole.
    PhotoFixture fx{8192, 1024, 300 * 1024};
    platform::testing::MovesToOtherFileSystem otherFileSystem;

    DialogDriver d;
    fx.create(d);

    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File List Created!"}));
    EXPECT_EQ(readFile(fx.list), (fx.moved(1) + "\r\n" + fx.moved(2) + "\r\n" + fx.moved(3) + "\r\n").toUtf8());
    EXPECT_EQ(fx.entriesOf(fx.dst), QStringList({"neg1.jpg", "neg2.jpg", "neg3.jpg"}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(readFile(fx.moved(n)), fx.photos[n - 1]) << n;
    EXPECT_TRUE(fx.entriesOf(fx.src).isEmpty());
}

// Onto another, nearly full file system no copy fits: nothing is left in the destination (no
// cut file, no empty one), every photo stays whole, and the list is unchanged.
TEST(Quindle, CopiesThatFailPartWayLeaveNothingInTheDestination)
{
    PhotoFixture fx{8192, 8192, 8192};
    const QStringList before = listing(fx.root.path());
    platform::testing::MovesToOtherFileSystem otherFileSystem;
    platform::testing::FailingSaves failing(platform::testing::SaveStep::Write, 4096);

    DialogDriver d;
    fx.create(d);

    EXPECT_EQ(failing.saves(), 4); // the list, then a copy of each photo
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! Moving failed for 3 entries; the list is unchanged."}));
    // No partial or empty file was left under any new name.
    EXPECT_EQ(fx.entriesOf(fx.dst), QStringList());
    EXPECT_EQ(listing(fx.root.path()), before);
    EXPECT_TRUE(d.dlg.isVisible());
}

// A copy that fails gives its room back, so a later, smaller photo still moves; the list names
// exactly the photos that moved.
TEST(Quindle, AFailedCopyLeavesRoomForTheNextPhoto)
{
    PhotoFixture fx{8192, 1024, 2048};
    platform::testing::MovesToOtherFileSystem otherFileSystem;
    platform::testing::FailingSaves failing(platform::testing::SaveStep::Write, 4096);

    DialogDriver d;
    fx.create(d);

    // With sizes 8192, 1024 and 2048, only the first photo fails. It is left out of the list, and
    // photos 2 and 3 keep the numbers 2 and 3.
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File List Created, but 1 entry failed!"}));
    EXPECT_EQ(readFile(fx.list), (fx.moved(2) + "\r\n" + fx.moved(3) + "\r\n").toUtf8());
    EXPECT_EQ(fx.entriesOf(fx.dst), QStringList({"neg2.jpg", "neg3.jpg"}));
    EXPECT_EQ(readFile(fx.moved(2)), fx.photos[1]);
    EXPECT_EQ(readFile(fx.moved(3)), fx.photos[2]);
    // The photo that failed stays in the source unchanged.
    EXPECT_EQ(fx.entriesOf(fx.src), QStringList({"photo1.jpg"}));
    EXPECT_EQ(readFile(fx.photo(1)), fx.photos[0]);
}

// A file already at a new name on the other file system is never replaced.
TEST(Quindle, AnExistingTargetOnAnotherFileSystemIsKept)
{
    PhotoFixture fx{8192, 1024};
    // neg1.jpg already exists in the destination before any move starts.
    writeFile(fx.moved(1), "OLD");
    platform::testing::MovesToOtherFileSystem otherFileSystem;

    DialogDriver d;
    fx.create(d);

    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File List Created, but 1 entry failed!"}));
    EXPECT_EQ(readFile(fx.list), (fx.moved(2) + "\r\n").toUtf8());
    EXPECT_EQ(readFile(fx.moved(1)), "OLD");
    EXPECT_EQ(readFile(fx.moved(2)), fx.photos[1]);
    EXPECT_EQ(fx.entriesOf(fx.dst), QStringList({"neg1.jpg", "neg2.jpg"}));
    EXPECT_EQ(readFile(fx.photo(1)), fx.photos[0]);
}

TEST(Quindle, ARelativeListNameIsRefused)
{
    Fixture fx;
    const QString before = QDir::currentPath();
    // The work area is made the working directory, so a relative name that got through would
    // create a file here and the final listing would show it.
    ASSERT_TRUE(QDir::setCurrent(fx.root.path()));
    const QStringList entries = listing(fx.root.path());
    // Plain, nested and dot-prefixed relative names are each refused.
    for (const QString name : {"neg.txt", "lists/neg.txt", "./neg.txt"}) {
        DialogDriver d;
        d.dlg.show();
        d.chooseSource(fx.src);
        d.type("1003", name);
        d.click("1002");
        EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! The output file name needs a full path."}))
            << name.toStdString();
        EXPECT_TRUE(d.dlg.isVisible());
    }
    EXPECT_EQ(listing(fx.root.path()), entries);
    // Restores the working directory for later tests.
    QDir::setCurrent(before);
}

TEST(NegativeList, OwnListAndDestinationInsideTheSourceAreLeftOut)
{
    Fixture fx;
    QDir(fx.src).mkdir("out");
    const QString list = fx.src + "/list.png"; // a name the image test would take
    writeFile(list, "old list");

    // The destination is the folder out, which lies inside the source.
    quindle::ListJob job{fx.src, fx.src + "/out", true, {"img", 1}, list};
    ASSERT_FALSE(quindle::refusal(job).has_value());
    const quindle::ListResult result = quindle::createNegativeList(job);
    EXPECT_TRUE(result.listWritten);
    EXPECT_EQ(result.failures, 0);
    // The two lines are img1.jpg and img3.png.
    EXPECT_EQ(result.linesWritten, 2);
    // a.jpg, b.PNG, c.png, notes.txt, sub: list.png and out use no number.
    EXPECT_EQ(readFile(list), (fx.src + "/out/img1.jpg\r\n" + fx.src + "/out/img3.png\r\n").toUtf8());
    // out holds only the five moved entries, and the subfolder became img5.
    EXPECT_EQ(QDir(fx.src + "/out").entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"img1.jpg", "img2.PNG", "img3.png", "img4.txt", "img5"}));
}

TEST(NegativeList, ImagePathWithALineBreakIsNotListed)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("src");
    writeFile(root.filePath("src/a.png"), "A");
    // A file name holding LF would split its line in two, so the image is counted as a failure and
    // left out.
    writeFile(root.filePath("src/b\nc.png"), "B");
    quindle::ListJob job{root.filePath("src"), {}, false, {}, root.filePath("list.txt")};
    const quindle::ListResult result = quindle::createNegativeList(job);
    EXPECT_EQ(result.failures, 1);
    EXPECT_EQ(readFile(root.filePath("list.txt")), (root.filePath("src/a.png") + "\r\n").toUtf8());
}

TEST(NegativeList, NonAsciiPathsAreWrittenAsUtf8)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("src");
    // The name is built from UTF-8 bytes, so the check does not depend on how this source file is
    // encoded.
    const QString name = QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.jpg");
    writeFile(root.filePath("src/") + name, "A");
    quindle::ListJob job{root.filePath("src"), {}, false, {}, root.filePath("list.txt")};
    quindle::createNegativeList(job);
    // The list bytes must equal the path encoded as UTF-8.
    EXPECT_EQ(readFile(root.filePath("list.txt")), (root.filePath("src/") + name + "\r\n").toUtf8());
}

TEST(CQuindleDlg, ControlsByIdAndReadOnlyFolders)
{
    CQuindleDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Brix Quindle");
    // 1004 and 1005 only show picked folders, and 1004 holds the source.
    for (const char* id : {"1004", "1005"})
        EXPECT_TRUE(dlg.findChild<QLineEdit*>(id)->isReadOnly()) << id;
    for (const char* id : {"1008", "1009", "1003"})
        EXPECT_FALSE(dlg.findChild<QLineEdit*>(id)->isReadOnly()) << id;
    EXPECT_EQ(dlg.findChild<QPushButton*>("1002")->text(), "Create");
    EXPECT_TRUE(dlg.findChild<QPushButton*>("1")->isDefault());
    EXPECT_EQ(dlg.findChild<QCheckBox*>("1007")->text(), "Copy and Rename");
}

TEST(CQuindleDlg, CancelledPickerKeepsTheFolder)
{
    DialogDriver d;
    d.chooseSource("/some/where");
    // An empty answer acts as a cancelled picker, so the earlier folder and its field text are
    // kept.
    d.chooseSource("");
    EXPECT_EQ(d.dlg.sourceFolder(), "/some/where");
    EXPECT_EQ(d.dlg.findChild<QLineEdit*>("1004")->text(), "/some/where");
}

} // namespace

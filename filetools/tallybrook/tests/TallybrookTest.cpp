/*
 * Tests for Tallybrook, at two levels: the dialog, driven by clicking its controls by object name
 * through a recording hook that answers folder pickers and records toasts, and renumberCopy()
 * called directly for exact counts. Each test builds a fresh temporary root holding empty src and
 * dst folders, fills it, runs a job, then compares folder listings, toast texts and the dialog's
 * result. Listings give each file with its bytes in hex and each folder with a trailing "/", so an
 * equal listing means nothing changed. Several tests press Re-Number again from inside an event
 * the job or a toast serves, to prove that no second job starts.
 */
#include "filetools/EntryAccess.h"
#include "filetools/testing/ToastActionHook.h"
#include "filetools/testing/UnenterableFolder.h"
#include "filetools/tallybrook/CTallybrookDlg.h"
#include "filetools/tallybrook/RenumberCopy.h"
#include "platform/testing/TestFiles.h"
#include "platform/DialogUnits.h"
#include "platform/testing/FailingSaves.h"
#include "platform/testing/RecordingUiHook.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

using platform::testing::listing;
using platform::testing::readFile;
using platform::testing::writeFile;

namespace {

// A temporary root with empty src and dst folders; root is declared first so its path exists when
// src and dst are built from it.
struct Fixture {
    QTemporaryDir root;
    QString src = root.filePath("src");
    QString dst = root.filePath("dst");
    Fixture()
    {
        QDir(root.path()).mkdir("src");
        QDir(root.path()).mkdir("dst");
    }
    // Sorted, the source holds a.png, b.jpg, readme.txt and sub, so from a first number of 1 the
    // three files take 1 to 3 and sub uses up 4.
    void fillExample()
    {
        writeFile(src + "/a.png", "PNG");
        writeFile(src + "/b.jpg", "JPG");
        writeFile(src + "/readme.txt", "TXT");
        QDir(src).mkdir("sub");
        writeFile(src + "/sub/inner.png", "IN");
    }
};

// Drives the dialog by object name: 1001 and 1003 open the source and destination pickers, 1006 is
// the prefix, 1004 the first number, and 1005 is Re-Number. The hook is declared before the
// dialog, so it is built first and destroyed last.
struct DialogDriver {
    filetools::testing::ToastActionHook hook;
    CTallybrookDlg dlg;

    DialogDriver() { dlg.show(); }
    void click(const char* id) { QTest::mouseClick(dlg.findChild<QPushButton*>(id), Qt::LeftButton); }
    // The answer is queued before the click so that it is waiting when the click opens the picker.
    void choose(const char* buttonId, const QString& folder)
    {
        hook.folderAnswers.push_back(folder);
        click(buttonId);
    }
    // An empty folder skips its picker, leaving that folder unchosen; the texts are set directly
    // and Re-Number is pressed last.
    void renumber(const QString& source, const QString& destination, const QString& prefix, const QString& first)
    {
        if (!source.isEmpty())
            choose("1001", source);
        if (!destination.isEmpty())
            choose("1003", destination);
        dlg.findChild<QLineEdit*>("1006")->setText(prefix);
        dlg.findChild<QLineEdit*>("1004")->setText(first);
        click("1005");
    }
};

// A successful job replaces the existing shot1.png, makes no shot4 for the folder sub, leaves the
// source unchanged, shows a single 4-second toast and closes the window as accepted.
TEST(Tallybrook, CopiesEveryFileUnderNumberedNamesAndKeepsTheSources)
{
    Fixture fx;
    fx.fillExample();
    writeFile(fx.dst + "/shot1.png", "OLD");
    const QStringList sourceBefore = listing(fx.src);

    DialogDriver d;
    d.renumber(fx.src, fx.dst, "shot", "1");

    EXPECT_EQ(listing(fx.dst), QStringList({"shot1.png " + QString(QByteArray("PNG").toHex()),
                                            "shot2.jpg " + QString(QByteArray("JPG").toHex()),
                                            "shot3.txt " + QString(QByteArray("TXT").toHex())}));
    EXPECT_EQ(listing(fx.src), sourceBefore);
    ASSERT_EQ(d.hook.toasts.size(), 1u);
    EXPECT_EQ(d.hook.toasts[0].text, "File Re-Numbering is complete! Exiting");
    EXPECT_EQ(d.hook.toasts[0].durationMs, 4000);
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(d.dlg.isVisible());
}

// Checks that the dialog ignores a press that arrives while the job serves events as it joins its
// copying threads.
TEST(Tallybrook, APressThatArrivesDuringTheJobStartsNoSecondOne)
{
    Fixture fx;
    fx.fillExample();
    DialogDriver d;
    // Queued before the press: the job serves it while it joins its copying threads.
    int pressesServed = 0;
    qsizetype copiedAtPress = -1;
    // Queued before the job starts, this runs only once the job serves events; by then all three
    // copies exist, and the click must start nothing.
    QMetaObject::invokeMethod(
        &d.dlg,
        [&] {
            ++pressesServed;
            copiedAtPress = listing(fx.dst).size();
            d.click("1005");
        },
        Qt::QueuedConnection);
    d.renumber(fx.src, fx.dst, "shot", "1");

    ASSERT_EQ(pressesServed, 1);
    EXPECT_EQ(copiedAtPress, 3); // in the middle of the job, its copies made
    ASSERT_EQ(d.hook.toasts.size(), 1u);
    EXPECT_EQ(d.hook.toasts[0].text, "File Re-Numbering is complete! Exiting");
    EXPECT_EQ(listing(fx.dst).size(), 3);
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
}

// The closing toast serves events too: a press that arrives under it starts nothing, so no
// copy is made again (the copies taken away under the toast stay away).
TEST(Tallybrook, APressDuringTheClosingToastStartsNothing)
{
    Fixture fx;
    fx.fillExample();
    DialogDriver d;
    // Empties the destination under the closing toast and presses again; a second job would copy
    // the three files back, so an empty destination proves no job ran.
    d.hook.duringToast("File Re-Numbering is complete! Exiting", [&] {
        ASSERT_EQ(listing(fx.dst).size(), 3);
        ASSERT_TRUE(QDir(fx.dst).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(fx.dst));
        d.click("1005");
    });
    d.renumber(fx.src, fx.dst, "shot", "1");

    ASSERT_EQ(d.hook.actionsRun, 1);
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File Re-Numbering is complete! Exiting"}));
    EXPECT_TRUE(listing(fx.dst).isEmpty());
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
}

// After a job that failed the window stays, and the next press starts a job again once the
// failure toast is gone (but not under it).
TEST(Tallybrook, AfterAFailedJobOnlyAPressPastItsToastStartsAgain)
{
    // With a file as the destination, the three files all fail and sub is passed over, giving
    // "failed for 3 files!". A press under that toast starts nothing, so only one toast is
    // recorded; choosing a real destination afterwards and pressing again succeeds.
    Fixture fx;
    fx.fillExample();
    const QString target = fx.root.filePath("target");
    writeFile(target, "FILE"); // a destination that is a file fails every copy
    DialogDriver d;
    d.hook.duringToast("File Re-Numbering failed", [&] { d.click("1005"); });
    d.renumber(fx.src, target, "shot", "1");
    ASSERT_EQ(d.hook.actionsRun, 1);
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File Re-Numbering failed for 3 files!"}));

    d.choose("1003", fx.dst);
    d.click("1005");
    EXPECT_EQ(d.hook.toastTexts(),
              QStringList({"File Re-Numbering failed for 3 files!", "File Re-Numbering is complete! Exiting"}));
    EXPECT_EQ(listing(fx.dst).size(), 3);
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
}

// Numbers run through the sorted entries a.png 1, b.jpg 2, readme.txt 3, sub 4, z.png 5, so z
// lands at shot5.png and nothing is named shot4.
TEST(RenumberCopy, CountsAndNumbersUsedByFolders)
{
    Fixture fx;
    fx.fillExample();
    writeFile(fx.src + "/z.png", "Z");
    const tallybrook::RenumberResult result = tallybrook::renumberCopy(fx.src, fx.dst, {"shot", 1});
    EXPECT_EQ(result.copied, 4);
    EXPECT_EQ(result.passedOver, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(readFile(fx.dst + "/shot5.png"), "Z"); // sub used up 4
    EXPECT_FALSE(QFile::exists(fx.dst + "/shot4"));
}

// The first-number text is read for a leading number: "" and "x" give 0, "12ab" gives 12, and "-2"
// numbers a, b, c as -2, -1, 0. The expected lists are sorted by name, so n-1 comes before n-2.
TEST(RenumberCopy, FirstNumberReadLikeTheCRuntime)
{
    const struct {
        const char* text;
        QStringList names;
    } cases[] = {{"", {"n0.png", "n1.png", "n2.png"}},
                 {"x", {"n0.png", "n1.png", "n2.png"}},
                 {"12ab", {"n12.png", "n13.png", "n14.png"}},
                 {"-2", {"n-1.png", "n-2.png", "n0.png"}}};
    // A fresh fixture and dialog for each case, since a successful job closes the dialog.
    for (const auto& c : cases) {
        Fixture fx;
        for (const char* name : {"a.png", "b.png", "c.png"})
            writeFile(fx.src + "/" + name, name);
        DialogDriver d;
        d.renumber(fx.src, fx.dst, "n", c.text);
        EXPECT_EQ(QDir(fx.dst).entryList(QDir::Files, QDir::Name), c.names) << c.text;
    }
}

// Each refusal shows one 4-second toast, keeps the window open and leaves the whole root
// unchanged. A trailing slash and a symlink both count as the source itself. A prefix holding
// either separator is refused, since the name it makes could lead out of the destination.
TEST(Tallybrook, RefusalsCopyNothing)
{
    Fixture fx;
    fx.fillExample();
    ASSERT_TRUE(QFile::link(fx.src, fx.root.filePath("srclink")));
    const struct {
        const char* name;
        QString source;
        QString destination;
        const char* toast;
        QString prefix = "shot";
    } cases[] = {
        {"no source", "", fx.dst, "No can do! Needs a source directory."},
        {"no destination", fx.src, "", "No can do! Needs a destination directory."},
        {"same", fx.src, fx.src, "No can do! Destination must be different than source."},
        {"trailing slash", fx.src, fx.src + "/", "No can do! Destination must be different than source."},
        {"symlink", fx.src, fx.root.filePath("srclink"), "No can do! Destination must be different than source."},
        // Copies over the originals, or anywhere outside the destination.
        {"prefix back into the source", fx.src, fx.dst, "No can do! The prefix cannot hold a folder separator.",
         "../src/shot"},
        {"prefix with a backslash", fx.src, fx.dst, "No can do! The prefix cannot hold a folder separator.",
         "..\\shot"},
    };
    for (const auto& c : cases) {
        const QStringList before = listing(fx.root.path());
        DialogDriver d;
        d.renumber(c.source, c.destination, c.prefix, "1");
        ASSERT_EQ(d.hook.toasts.size(), 1u) << c.name;
        EXPECT_EQ(d.hook.toasts[0].text, c.toast) << c.name;
        EXPECT_EQ(d.hook.toasts[0].durationMs, 4000) << c.name;
        EXPECT_TRUE(d.dlg.isVisible()) << c.name;
        EXPECT_EQ(listing(fx.root.path()), before) << c.name;
    }
}

// Every file fails, so the window stays open, the result is not Accepted, and the root listing
// shows that nothing was written beside the file.
TEST(Tallybrook, DestinationThatIsAFileFailsEveryCopyAndStaysOpen)
{
    Fixture fx;
    fx.fillExample();
    const QString notAFolder = fx.root.filePath("plain");
    writeFile(notAFolder, "P");
    const QStringList before = listing(fx.root.path());

    DialogDriver d;
    d.renumber(fx.src, notAFolder, "shot", "1");
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File Re-Numbering failed for 3 files!"}));
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_NE(d.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(listing(fx.root.path()), before);
}

// A folder named shot1.png cannot be replaced by the copy of a.png, so that copy fails and the
// folder keeps its content; b.png is still copied to shot2.png.
TEST(RenumberCopy, FailedCopyLeavesTheExistingTarget)
{
    Fixture fx;
    writeFile(fx.src + "/a.png", "NEW");
    writeFile(fx.src + "/b.png", "B");
    QDir(fx.dst).mkdir("shot1.png"); // a folder where the copy must go
    writeFile(fx.dst + "/shot1.png/keep", "K");
    const tallybrook::RenumberResult result = tallybrook::renumberCopy(fx.src, fx.dst, {"shot", 1});
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.copied, 1);
    EXPECT_EQ(listing(fx.dst), QStringList({"shot1.png/", "shot1.png/keep 4b", "shot2.png 42"}));
}

// A copy that cannot reach the disk whole keeps the file it would have replaced.
TEST(RenumberCopy, CopyThatCannotBeWrittenKeepsTheFileItWouldReplace)
{
    using platform::testing::SaveStep;
    // Each save step fails in turn; every time the one copy is a failure and the listing still
    // shows shot1.png with its old bytes.
    for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Sync, SaveStep::ShortFile}) {
        Fixture fx;
        writeFile(fx.src + "/a.png", "A NEW IMAGE");
        writeFile(fx.dst + "/shot1.png", "OLD");
        platform::testing::FailingSaves failing(step, 4);
        const tallybrook::RenumberResult result = tallybrook::renumberCopy(fx.src, fx.dst, {"shot", 1});
        EXPECT_EQ(result.failed, 1) << int(step);
        EXPECT_EQ(result.copied, 0) << int(step);
        EXPECT_EQ(listing(fx.dst), QStringList({"shot1.png 4f4c44"})) << int(step);
    }
}

// Sorted: a.png 1, b.pipe 2 (passed over, never opened, so the call cannot wait on it), c.png 3,
// and d.png 4, which links to a.png and so is copied with a's bytes.
TEST(RenumberCopy, PipesArePassedOverWithoutBlocking)
{
    Fixture fx;
    writeFile(fx.src + "/a.png", "A");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fx.src + "/b.pipe").constData(), 0600), 0);
    writeFile(fx.src + "/c.png", "C");
    ASSERT_TRUE(QFile::link(fx.src + "/a.png", fx.src + "/d.png"));
    const tallybrook::RenumberResult result = tallybrook::renumberCopy(fx.src, fx.dst, {"s", 1});
    EXPECT_EQ(result.copied, 3);
    EXPECT_EQ(result.passedOver, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(listing(fx.dst), QStringList({"s1.png 41", "s3.png 43", "s4.png 41"}));
}

// The destination out is itself an entry of the source: it takes number 3 and is passed over,
// while a and b become s1 and s2 inside it.
TEST(RenumberCopy, DestinationInsideTheSourceIsASubfolder)
{
    Fixture fx;
    writeFile(fx.src + "/a.png", "A");
    writeFile(fx.src + "/b.png", "B");
    QDir(fx.src).mkdir("out");
    const tallybrook::RenumberResult result = tallybrook::renumberCopy(fx.src, fx.src + "/out", {"s", 1});
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.passedOver, 1);
    EXPECT_EQ(listing(fx.src + "/out"), QStringList({"s1.png 41", "s2.png 42"}));
}

// An empty source reads as an empty list rather than a failure, so the job completes and closes.
TEST(Tallybrook, AnEmptySourceCompletesAndCloses)
{
    Fixture fx;
    DialogDriver d;
    d.renumber(fx.src, fx.dst, "s", "1");
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File Re-Numbering is complete! Exiting"}));
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(fx.dst).isEmpty());
}

// A source that cannot be read copies nothing and must not say it is complete.
TEST(Tallybrook, UnreadableSourceIsRefusedAndTheWindowStays)
{
    // Three ways for a source to be unreadable. Without permissions only a non-root user is kept
    // out, so that case is skipped under root.
    const struct {
        const char* name;
        bool needsNonRoot; // a folder without permissions is readable to root
    } cases[] = {{"vanished", false}, {"inside a regular file", false}, {"no permission", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue;
        Fixture fx;
        fx.fillExample();
        writeFile(fx.root.filePath("plain"), "P");
        const bool insideFile = std::string_view(c.name) == "inside a regular file";
        const QString source = insideFile ? fx.root.filePath("plain/src") : fx.src;
        // Both folders are chosen while they still exist; the source is then removed or shut
        // before the press, so the job itself must meet the failure.
        DialogDriver d;
        d.choose("1001", source);
        d.choose("1003", fx.dst);
        if (std::string_view(c.name) == "vanished") {
            ASSERT_TRUE(QDir(fx.src).removeRecursively());
        }
        if (c.needsNonRoot) {
            ASSERT_TRUE(QFile::setPermissions(fx.src, {}));
        }
        d.dlg.findChild<QLineEdit*>("1006")->setText("s");
        d.dlg.findChild<QLineEdit*>("1004")->setText("1");
        d.click("1005");
        // Permissions are given back before the checks, so that a failed check still leaves a
        // folder the temporary root can remove.
        if (c.needsNonRoot)
            QFile::setPermissions(fx.src, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // An unreadable source is reported as a refusal naming the source, never as complete, and
        // nothing reaches the destination.
        EXPECT_EQ(d.hook.toastTexts(), QStringList({"No can do! Cannot read " + source + "."}));
        EXPECT_TRUE(d.dlg.isVisible());
        EXPECT_NE(d.dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(QDir(fx.dst).isEmpty());
    }
}

// A source the operator may list but not enter (mode 0444): every entry is seen, none can be
// examined or copied. That is a failure for each, never "complete" and never "passed over".
// Root enters any folder, so the seam stands in for the folder there.
using filetools::testing::Unenterable;

// The two ways are a real mode-0444 folder and the entry seam; SetUp skips the mode way under
// root, which can enter such a folder anyway.
class TallybrookUnenterableSource : public ::testing::TestWithParam<Unenterable> {
protected:
    void SetUp() override
    {
        if (!filetools::testing::canMakeUnenterable(GetParam()))
            GTEST_SKIP() << "root enters a folder of mode 0444";
        fx.fillExample();
    }
    template <class Job>
    void unentered(Job job)
    {
        filetools::testing::whileUnenterable(GetParam(), fx.src, job);
    }
    Fixture fx;
};

// All four entries are listed but none can be examined, so sub counts as a failure as well rather
// than being passed over: failed is 4 and the source is not unreadable.
TEST_P(TallybrookUnenterableSource, EveryEntryIsAFailure)
{
    tallybrook::RenumberResult result;
    unentered([&] { result = tallybrook::renumberCopy(fx.src, fx.dst, {"shot", 1}); });
    EXPECT_FALSE(result.sourceUnreadable);
    EXPECT_EQ(result.copied, 0);
    EXPECT_EQ(result.passedOver, 0);
    EXPECT_EQ(result.failed, 4);
    EXPECT_TRUE(QDir(fx.dst).isEmpty());
}

// The same four failures reach the window as "failed for 4 files!", and the window stays.
TEST_P(TallybrookUnenterableSource, TheWindowSaysSoAndStays)
{
    DialogDriver d;
    unentered([&] { d.renumber(fx.src, fx.dst, "shot", "1"); });
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File Re-Numbering failed for 4 files!"}));
    EXPECT_TRUE(d.dlg.isVisible());
    EXPECT_NE(d.dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QDir(fx.dst).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, TallybrookUnenterableSource, ::testing::Values(Unenterable::Seam, Unenterable::Mode0444),
                         filetools::testing::unenterableName);

// One entry that cannot be examined fails alone; the others are copied under their own
// numbers, and the folder is still passed over.
TEST(RenumberCopy, AnEntryThatCannotBeExaminedFailsAloneAndKeepsItsNumber)
{
    Fixture fx;
    fx.fillExample();
    // The seam fails only b.jpg: it loses number 2, readme.txt keeps 3, and sub is still passed
    // over.
    filetools::ScopedEntryFailures failing([](const QString& path) { return path.endsWith("/b.jpg"); });
    const tallybrook::RenumberResult result = tallybrook::renumberCopy(fx.src, fx.dst, {"shot", 1});
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.passedOver, 1);
    EXPECT_EQ(listing(fx.dst), QStringList({"shot1.png " + QString(QByteArray("PNG").toHex()),
                                            "shot3.txt " + QString(QByteArray("TXT").toHex())}));
}

// b.png links to a file that does not exist; it cannot be examined, so it counts as a failure
// rather than being passed over.
TEST(RenumberCopy, ADanglingLinkIsAFailure)
{
    Fixture fx;
    writeFile(fx.src + "/a.png", "A");
    ASSERT_TRUE(QFile::link(fx.src + "/gone.png", fx.src + "/b.png"));
    const tallybrook::RenumberResult result = tallybrook::renumberCopy(fx.src, fx.dst, {"s", 1});
    EXPECT_EQ(result.copied, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.passedOver, 0);
    EXPECT_EQ(listing(fx.dst), QStringList({"s1.png 41"}));
}

// One failure uses "file" and not "files".
TEST(Tallybrook, OneFailedCopyIsToldInTheSingular)
{
    Fixture fx;
    writeFile(fx.src + "/a.png", "A");
    QDir(fx.dst).mkdir("s1.png"); // a folder where the copy must go
    DialogDriver d;
    d.renumber(fx.src, fx.dst, "s", "1");
    EXPECT_EQ(d.hook.toastTexts(), QStringList({"File Re-Numbering failed for 1 file!"}));
    EXPECT_TRUE(d.dlg.isVisible());
}

// The folder edits 1000 and 1002 are read-only, so a folder can only be set through a picker. The
// Ok button's geometry is compared in dialog units, and clicking it closes the dialog.
TEST(CTallybrookDlg, ControlsByIdWithReadOnlyFolders)
{
    CTallybrookDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Brix Tallybrook");
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1000")->isReadOnly());
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1002")->isReadOnly());
    EXPECT_EQ(dlg.findChild<QPushButton*>("1005")->text(), "Re-Number");
    auto* ok = dlg.findChild<QPushButton*>("2");
    EXPECT_EQ(ok->text(), "Ok");
    EXPECT_EQ(ok->geometry(), platform::dluRect(204, 78, 50, 14));
    dlg.show();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace

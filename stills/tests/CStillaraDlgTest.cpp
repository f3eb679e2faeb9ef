/*
 * Tests CStillaraDlg through its numbered child widgets and its public handlers. The fixture seeds
 * both stored lists as empty and records toasts and file or folder answers through a
 * RecordingUiHook. It builds the dialog with openForTest, so real runs read small generated AVI
 * clips or a fake source that never ends. The tests cover layout, refusals to start, whole and
 * failing runs, running workers side by side, closing during a run, how often the preview repaints
 * and how the two recent-entry lists fill and are stored.
 */
#include "detection/testing/FakeFrameSource.h"
#include "detection/testing/Samples.h"
#include "foundation/CPersist.h"
#include "foundation/RecentCombo.h"
#include "platform/DialogUnits.h"
#include "platform/Profile.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "stills/tests/StillsFixtures.h"
#include "stills/ui/CStillaraDlg.h"
#include "widgets/ButtonHoverProc.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>

using detection::testing::FakeFrameSource;

namespace {

// These are the toast texts a run shows when it starts and when it ends on its own or through
// Stop; the tests count them to follow runs.
const QString kStarted = QStringLiteral("Conversion is working!");
const QString kStopped = QStringLiteral("Conversion has stopped!");
const QString kEndless = QStringLiteral("endless");

// Real captures for files, a source that never ends for "endless".
std::unique_ptr<detection::FrameSource> openForTest(const detection::Source& source)
{
    // Only the exact text "endless" picks the fake source, which gives a 64 x 48 three-channel
    // frame for every index and never runs out.
    if (source.path == kEndless.toStdString())
        return std::make_unique<FakeFrameSource>(
            [](long long) { return cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 100, 200)); });
    return detection::openCaptureFrameSource(source);
}

// A stored list of exactly these entries (the profile carries over when the tests share one
// process).
void seed(const QString& section, const QStringList& entries)
{
    // Overwriting the section's stored data first keeps lists left by earlier tests in the same
    // process from leaking into this one.
    platform::ProfileStore().writeBinary(section, "Data", QByteArray());
    CPersist list(section, PersistShapes::Standard);
    for (const QString& entry : entries)
        list.AddItem(entry);
    // ASSERT inside a void helper only ends the helper; the calling test still goes on after a
    // failed save.
    ASSERT_TRUE(list.Save());
}

QStringList stored(const QString& section) { return CPersist(section, PersistShapes::Standard).entries(); }

QStringList itemsOf(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Each test gets a fresh temporary folder with an empty "stills" subfolder as the output, empty
// stored lists and a new dialog.
class StillaraWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.filePath("stills");
        ASSERT_TRUE(QDir().mkpath(m_out));
        seed("CStillaraDlg_Source", {});
        seed("CStillaraDlg_OutputDirectory", {});
        m_dlg = std::make_unique<CStillaraDlg>(nullptr, openForTest);
    }
    // Destroying the dialog first stops and joins any workers still writing, before the temporary
    // folder is removed.
    void TearDown() override { m_dlg.reset(); }

    QString video(int frames)
    {
        const QString path = m_dir.filePath(QStringLiteral("clip%1.avi").arg(frames));
        // Each clip length is written once per test folder, so repeated calls such as the prefix
        // loop reuse the same file.
        if (!QFile::exists(path)) {
            EXPECT_TRUE(detection::samples::writeGreyLevelVideo(path, frames));
        }
        return path;
    }
    template <class T = QWidget>
    T* control(const char* id) const
    {
        T* found = m_dlg->findChild<T*>(QString::fromLatin1(id));
        // A missing id is reported with the id, but the helper still returns null to its caller.
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    QComboBox* sourceBox() const { return control<QComboBox>("1001"); }
    QComboBox* outputBox() const { return control<QComboBox>("1003"); }
    // An empty step text reads as 0, which the extractor treats as every frame.
    void fill(const QString& source, const QString& output, const QString& step = QString())
    {
        sourceBox()->setEditText(source);
        outputBox()->setEditText(output);
        control<QLineEdit>("1009")->setText(step);
    }
    void clickStart() { QTest::mouseClick(control<QPushButton>("1024"), Qt::LeftButton); }
    void clickStop() { QTest::mouseClick(control<QPushButton>("1025"), Qt::LeftButton); }
    int toastsSaying(const QString& text) const { return int(m_hook.toastTexts().count(text)); }

    platform::RecordingUiHook m_hook;
    QTemporaryDir m_dir;
    QString m_out;
    std::unique_ptr<CStillaraDlg> m_dlg;
};

} // namespace

TEST_F(StillaraWindow, ControlsByIdWithTheirTextsAndPlaces)
{
    // Sizes given in dialog units are compared through the platform conversion, so the checks hold
    // at any font metrics.
    EXPECT_EQ(m_dlg->windowTitle(), "Brix Stillara");
    EXPECT_EQ(m_dlg->size(), platform::dluSize(237, 143));
    EXPECT_EQ(control<QPushButton>("1002")->text(), "...");
    EXPECT_EQ(control<QPushButton>("1004")->text(), "...");
    EXPECT_EQ(control<QRadioButton>("1005")->text(), "jpg");
    EXPECT_EQ(control<QRadioButton>("1006")->text(), "png");
    EXPECT_TRUE(control<QRadioButton>("1006")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("1005")->isChecked());
    EXPECT_EQ(control<QCheckBox>("1010")->text(), "Gray");
    EXPECT_EQ(control<QCheckBox>("1011")->text(), "Blur");
    for (const char* id : {"1007", "1008", "1009"})
        EXPECT_TRUE(control<QLineEdit>(id)->text().isEmpty()) << id;
    for (QComboBox* box : {sourceBox(), outputBox()}) {
        EXPECT_TRUE(box->isEditable());
        EXPECT_EQ(RecentCombo::typingLimit(box), 509);
        EXPECT_EQ(box->x(), platform::dluX(6));
        EXPECT_EQ(box->width(), platform::dluRect(6, 18, 198, 30).width());
    }
    EXPECT_EQ(sourceBox()->y(), platform::dluY(18));
    EXPECT_EQ(outputBox()->y(), platform::dluY(48));

    auto* ok = control<QPushButton>("1");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), platform::dluRect(180, 120, 50, 14));
    EXPECT_TRUE(ok->isDefault());

    auto* start = control<QPushButton>("1024");
    auto* stop = control<QPushButton>("1025");
    // Start and Stop are placed in pixels rather than dialog units, 16 x 16 each and 20 pixels
    // apart.
    EXPECT_EQ(start->geometry(), QRect(10, 166, 16, 16));
    EXPECT_EQ(stop->geometry(), QRect(30, 166, 16, 16));
    EXPECT_FALSE(start->icon().isNull());
    EXPECT_FALSE(stop->icon().isNull());
    EXPECT_TRUE(start->focusPolicy() & Qt::TabFocus);
    // Start is reached with Tab but Stop is not.
    EXPECT_FALSE(stop->focusPolicy() & Qt::TabFocus);
    // No button is auto-default, so Enter reaches only OK, which is the default button, whatever
    // has focus.
    for (QPushButton* b : m_dlg->findChildren<QPushButton*>())
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
}

TEST_F(StillaraWindow, TheButtonImagesAreAGreenAndARedDisc)
{
    const QImage start = control<QPushButton>("1024")->icon().pixmap(16, 16).toImage();
    const QImage stop = control<QPushButton>("1025")->icon().pixmap(16, 16).toImage();
    // Near the rim the disc's own colour, in the middle the white mark, the corners clear.
    const QColor green = start.pixelColor(8, 2), red = stop.pixelColor(8, 2);
    // The green channel must be more than twice the red one near the rim, and the reverse for the
    // red disc.
    EXPECT_GT(green.green(), 2 * green.red());
    EXPECT_GT(red.red(), 2 * red.green());
    EXPECT_EQ(start.pixelColor(8, 8), QColor(Qt::white));
    EXPECT_EQ(stop.pixelColor(8, 8), QColor(Qt::white));
    EXPECT_EQ(start.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(stop.pixelColor(15, 15).alpha(), 0);
}

TEST_F(StillaraWindow, RestingOnStartOrStopShowsItsHelp)
{
    ButtonHoverProc* hover = m_dlg->hoverHelp();
    ASSERT_NE(hover, nullptr);
    // Help shows after the pointer rests for 1000 ms; restNow below jumps that wait so the test
    // does not sleep.
    EXPECT_EQ(hover->tracker().hoverTimeMs(), 1000);
    m_dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    // Moving to (200, 10) puts the pointer on the dialog away from both buttons, which sit at y
    // 166.
    QTest::mouseMove(m_dlg.get(), QPoint(200, 10));

    const struct {
        const char* id;
        const char* help;
    } buttons[] = {{"1024", "Start the Extraction"}, {"1025", "Stop the Extraction"}};
    for (const auto& b : buttons) {
        QTest::mouseMove(control(b.id), QPoint(8, 8));
        EXPECT_EQ(hover->tooltip(), nullptr); // not before the hover time
        hover->tracker().restNow();
        ASSERT_NE(hover->tooltip(), nullptr) << b.id;
        EXPECT_EQ(hover->tooltip()->text(), b.help);
        EXPECT_EQ(hover->tooltip()->size(), QSize(90, 20));
        QTest::mouseMove(m_dlg.get(), QPoint(200, 10));
        // Leaving the button hides its help again, so the next button starts with no tooltip.
        EXPECT_EQ(hover->tooltip(), nullptr);
    }
}

TEST_F(StillaraWindow, StartRefusesAnEmptySourceOrOutputFolder)
{
    fill(QString(), m_out);
    clickStart();
    fill(video(10), QString());
    clickStart();
    // Each empty field gives one refusal toast, and neither click starts a worker or writes a
    // file.
    ASSERT_EQ(m_hook.toasts.size(), 2u);
    EXPECT_EQ(m_hook.toasts[0].text, "No can do! No source specified.");
    EXPECT_EQ(m_hook.toasts[1].text, "No can do! No output directory specified.");
    EXPECT_EQ(m_hook.toasts[1].durationMs, 2000);
    EXPECT_EQ(m_dlg->workerCount(), 0);
    EXPECT_TRUE(QDir(m_out).isEmpty());
}

TEST_F(StillaraWindow, StartRefusesAPrefixThatLeadsOutOfTheOutputFolder)
{
    QDir parent(m_out);
    parent.cdUp();
    fill(video(10), m_out);
    const QStringList before = parent.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Each prefix holds a '/' or '\\' separator, so all three are refused and three toasts are
    // counted.
    for (const char* prefix : {"../still", "sub/still", "a\\b"}) {
        fill(video(10), m_out);
        control<QLineEdit>("1007")->setText(prefix);
        clickStart();
        EXPECT_EQ(m_dlg->workerCount(), 0) << prefix;
    }
    EXPECT_EQ(toastsSaying("No can do! The prefix cannot hold a folder separator."), 3);
    // The parent folder's listing is unchanged, so nothing was written beside the output folder.
    EXPECT_EQ(parent.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QDir(m_out).isEmpty());
}

TEST_F(StillaraWindow, AWholeRunShowsTheCountAndPreviewThenStops)
{
    // A 10-frame clip with step 3 and start 5 gives frames 3, 6 and 9, written as car5, car6 and
    // car7; after frame 9 the next two grabs reach frame 11, which does not exist, and the run
    // ends as end of input.
    fill(video(10), m_out, "3");
    control<QLineEdit>("1007")->setText("car");
    control<QLineEdit>("1008")->setText("5");
    m_dlg->show();
    clickStart();
    VORANDEL_WAIT_UNTIL(m_dlg->workerCount() == 0);

    EXPECT_EQ(m_hook.toastTexts(), (QStringList{kStarted, kStopped}));
    EXPECT_EQ(m_hook.toasts[0].durationMs, 2000);
    EXPECT_EQ(QDir(m_out).entryList(QDir::Files, QDir::Name), (QStringList{"car5.png", "car6.png", "car7.png"}));
    EXPECT_EQ(m_dlg->shownCount(), 3);
    const QImage preview = m_dlg->shownPreview();
    ASSERT_EQ(preview.size(), QSize(80, 60));
    // The window keeps the 4-channel preview as a 32-bit RGB image.
    EXPECT_EQ(preview.format(), QImage::Format_RGB32);

    // What the window shows: the last still (the 9th frame, level 160) and the count.
    VORANDEL_WAIT_UNTIL(m_dlg->paintCount() > 0);
    const QImage shown = m_dlg->grab().toImage();
    EXPECT_NEAR(qGray(shown.pixel(CStillaraDlg::kPreviewAt + QPoint(40, 30))), 160, 5);
    EXPECT_NEAR(qGray(shown.pixel(CStillaraDlg::kPreviewAt + QPoint(79, 59))), 160, 5);
    int dark = 0, white = 0;
    // This 12 x 20 area (240 pixels) is where the test expects the count; the numbers check for
    // dark digit pixels on a white background.
    for (int y = 166; y < 186; ++y)
        for (int x = 160; x < 172; ++x) {
            const int level = qGray(shown.pixel(x, y));
            dark += level < 60;
            white += level > 250;
        }
    EXPECT_GT(dark, 10);  // the digit
    EXPECT_GT(white, 50); // its opaque white cell
}

TEST_F(StillaraWindow, AStillThatCannotBeWrittenEndsTheRunUncounted)
{
    const QString notAFolder = m_dir.filePath("plain-file");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    fill(video(10), notAFolder);
    clickStart();
    VORANDEL_WAIT_UNTIL(m_dlg->workerCount() == 0);
    // With an empty prefix and start number the first still is "0.png", and writing it below a
    // plain file fails, so the second toast names that path.
    EXPECT_EQ(m_hook.toastTexts(), (QStringList{kStarted, "No can do! Cannot write " + notAFolder + "/0.png"}));
    EXPECT_EQ(m_dlg->shownCount(), 0);
    EXPECT_TRUE(m_dlg->shownPreview().isNull());
}

TEST_F(StillaraWindow, AStartThatFailsClearsTheLastRunsStillAndCount)
{
    const QString notAFolder = m_dir.filePath("plain-file");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_dlg->show();
    const struct {
        const char* name;
        QString source, output;
    } failing[] = {
        {"no source", QString(), m_out},
        {"no output folder", video(10), QString()},
        {"a still that cannot be written", video(10), notAFolder},
    };
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        // Each case first does a good run of three stills, so there is something for the failed
        // start to clear.
        fill(video(10), m_out, "3");
        clickStart();
        VORANDEL_WAIT_UNTIL(m_dlg->workerCount() == 0);
        ASSERT_EQ(m_dlg->shownCount(), 3);
        fill(c.source, c.output);
        clickStart();
        VORANDEL_WAIT_UNTIL(m_dlg->workerCount() == 0);
        EXPECT_EQ(m_dlg->shownCount(), 0);
        EXPECT_TRUE(m_dlg->shownPreview().isNull());
        const QImage shown = m_dlg->grab().toImage();
        // Grey above 200 at the preview's centre means the window's own background shows and no
        // still is drawn.
        EXPECT_GT(qGray(shown.pixel(CStillaraDlg::kPreviewAt + QPoint(40, 30))), 200); // the window, no still
    }
}

TEST_F(StillaraWindow, AShortRunEndsAloneWhileALongOneWritesOnUntilStop)
{
    // The 5-frame clip with empty prefix, start and step gives stills 0 to 4, and the endless run
    // started next runs beside it.
    fill(video(5), m_out);
    clickStart();
    fill(kEndless, m_out);
    control<QLineEdit>("1007")->setText("long");
    clickStart();
    // One worker left means the short run has ended while the endless one goes on.
    VORANDEL_WAIT_UNTIL(m_dlg->workerCount() == 1);
    VORANDEL_WAIT_UNTIL(toastsSaying(kStopped) == 1);
    EXPECT_EQ(toastsSaying(kStarted), 2);

    // The long run is still writing.
    const long long before = m_dlg->shownCount();
    VORANDEL_WAIT_UNTIL(m_dlg->shownCount() > before + 5);
    EXPECT_EQ(toastsSaying(kStopped), 1);

    clickStop();
    VORANDEL_WAIT_UNTIL(m_dlg->workerCount() == 0);
    QCoreApplication::processEvents();
    // Stop gives its own toast; the run it stopped adds no end toast of its own.
    EXPECT_EQ(toastsSaying(kStopped), 2); // Stop's own; the stopped run adds none
    const QStringList written = QDir(m_out).entryList(QDir::Files);
    // Every file except the short run's five must be one of the long run's.
    EXPECT_EQ(written.filter(QRegularExpression("^long\\d+\\.png$")).size(), written.size() - 5);
}

TEST_F(StillaraWindow, ClosingInTheMiddleOfARunStopsAndJoinsEveryWorker)
{
    // Four closers: reject, Escape, the close box and OK.
    const std::function<void(CStillaraDlg&)> closers[] = {
        [](CStillaraDlg& d) { d.reject(); },
        [](CStillaraDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CStillaraDlg& d) { d.close(); },
        [](CStillaraDlg& d) { QTest::mouseClick(d.findChild<QPushButton*>("1"), Qt::LeftButton); },
    };
    for (const auto& close : closers) {
        m_dlg = std::make_unique<CStillaraDlg>(nullptr, openForTest);
        m_dlg->show();
        fill(kEndless, m_out);
        clickStart();
        // Two clicks start two endless workers side by side, so closing must stop and join more
        // than one.
        clickStart();
        VORANDEL_WAIT_UNTIL(m_dlg->shownCount() > 3);
        close(*m_dlg);
        // The check comes at once after close with no wait, so closing itself has already joined
        // every worker.
        EXPECT_EQ(m_dlg->workerCount(), 0);
        EXPECT_FALSE(m_dlg->isVisible());
        // Nothing is written after the window has closed.
        const qsizetype files = QDir(m_out).entryList(QDir::Files).size();
        platform::testing::letEventsFlow(std::chrono::milliseconds(20));
        EXPECT_EQ(QDir(m_out).entryList(QDir::Files).size(), files);
    }
    // No close of the window during a run shows the stopped toast.
    EXPECT_EQ(toastsSaying(kStopped), 0);
}

TEST_F(StillaraWindow, ThePreviewIsRepaintedAboutThirtyTimesASecondAtMost)
{
    fill(kEndless, m_out);
    m_dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QCoreApplication::processEvents();
    const int paintsBefore = m_dlg->paintCount();
    QElapsedTimer clock;
    clock.start();
    // Straight to the handlers: pressing the flat buttons would repaint the window under them.
    m_dlg->OnStartExtraction();
    VORANDEL_WAIT_UNTIL(m_dlg->shownCount() >= 400);
    m_dlg->OnStopExtraction();
    VORANDEL_WAIT_UNTIL(m_dlg->workerCount() == 0);
    const qint64 elapsed = clock.elapsed();
    const int paints = m_dlg->paintCount() - paintsBefore;
    EXPECT_GE(paints, 1);
    // Qt's (coarse) timers may fire up to 5 % early; a busy machine only makes them late.
    const double shortestInterval = CStillaraDlg::kRepaintIntervalMs * 0.95;
    EXPECT_LE(paints, int(double(elapsed) / shortestInterval) + 3) << paints << " paints in " << elapsed << " ms";
    // At least 400 stills were shown, so more stills than paints means the preview is not
    // repainted for every still.
    EXPECT_GT(m_dlg->shownCount(), paints); // far more stills than pictures
}

TEST_F(StillaraWindow, InitFillsTheCombosSortedFromTheProfile)
{
    seed("CStillaraDlg_Source", {"zeta.avi", "Alpha.avi", "beta.avi"});
    seed("CStillaraDlg_OutputDirectory", {"/b", "/A"});
    m_dlg = std::make_unique<CStillaraDlg>(nullptr, openForTest);
    // Both lists come out sorted without regard to case, and neither combo shows an entry as
    // current text.
    EXPECT_EQ(itemsOf(sourceBox()), (QStringList{"Alpha.avi", "beta.avi", "zeta.avi"}));
    EXPECT_EQ(itemsOf(outputBox()), (QStringList{"/A", "/b"}));
    EXPECT_TRUE(sourceBox()->currentText().isEmpty());
    EXPECT_TRUE(outputBox()->currentText().isEmpty());
}

TEST_F(StillaraWindow, SourcesAreListedByPrefixFoldersByWholeText)
{
    seed("CStillaraDlg_Source", {"ABCdef"});
    seed("CStillaraDlg_OutputDirectory", {"ABCdef", "ABC"});
    m_dlg = std::make_unique<CStillaraDlg>(nullptr, openForTest);

    // "abc" is not added because "ABCdef" begins with it, ignoring case, and an empty text is
    // never added; "abd" is added after the stored entries and sorted into the combo.
    m_dlg->OnSelchangeSource("abc"); // "ABCdef" begins with it
    m_dlg->OnSelchangeSource("");
    EXPECT_EQ(itemsOf(sourceBox()), QStringList{"ABCdef"});
    m_dlg->OnSelchangeSource("abd");
    EXPECT_EQ(itemsOf(sourceBox()), (QStringList{"ABCdef", "abd"}));
    EXPECT_EQ(m_dlg->sourceList()->list().entries(), (QStringList{"ABCdef", "abd"}));

    // Output folders are compared as whole texts ignoring case, so "abc" matches "ABC" and is not
    // added, while "ab" is only a prefix and is added.
    m_dlg->OnSelchangeOutputDirectory("abc"); // "ABC" is the same text
    EXPECT_EQ(itemsOf(outputBox()).size(), 2);
    m_dlg->OnSelchangeOutputDirectory("ab"); // only a prefix of both
    EXPECT_EQ(itemsOf(outputBox()), (QStringList{"ab", "ABC", "ABCdef"}));
}

TEST_F(StillaraWindow, TypingANewSourceThenPickingAnEntryAddsTheTypedText)
{
    seed("CStillaraDlg_Source", {"old.avi"});
    m_dlg = std::make_unique<CStillaraDlg>(nullptr, openForTest);
    m_dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    QComboBox* box = sourceBox();
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), "new");
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
    // Index 0 is still "old.avi" at the time of the click; picking it also adds the typed "new",
    // which sorts first in the combo but is stored after "old.avi".
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(box->model()->index(0, 0)).center());

    EXPECT_EQ(box->currentText(), "old.avi");
    EXPECT_EQ(itemsOf(box), (QStringList{"new", "old.avi"}));
    EXPECT_EQ(m_dlg->sourceList()->list().entries(), (QStringList{"old.avi", "new"}));
}

TEST_F(StillaraWindow, BrowsingSetsTheTextAndListsIt)
{
    // The second answers are empty, so the second round of browsing cancels and leaves the texts,
    // the lists and the toasts as they were.
    m_hook.fileAnswers = {"/clips/door.avi", ""};
    m_hook.folderAnswers = {"/clips/stills", ""};
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(control<QPushButton>("1002"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("1004"), Qt::LeftButton);
    }
    EXPECT_EQ(sourceBox()->currentText(), "/clips/door.avi");
    EXPECT_EQ(outputBox()->currentText(), "/clips/stills");
    EXPECT_EQ(itemsOf(sourceBox()), QStringList{"/clips/door.avi"});
    EXPECT_EQ(itemsOf(outputBox()), QStringList{"/clips/stills"});
    EXPECT_EQ(m_hook.fileCaptions, QStringList(2, "Select a source file"));
    EXPECT_EQ(m_hook.fileFilters, QStringList(2, "Videos (*.avi *.mpg *.mov *.mp4);;All Files (*)"));
    EXPECT_TRUE(m_hook.toasts.empty());
}

TEST_F(StillaraWindow, OkStoresBothListsEscAndTheCloseBoxDoNot)
{
    const std::function<void(CStillaraDlg&)> closers[] = {
        [](CStillaraDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CStillaraDlg& d) { d.close(); },
        [](CStillaraDlg& d) { QTest::mouseClick(d.findChild<QPushButton*>("1"), Qt::LeftButton); },
    };
    int closer = 0;
    for (const auto& close : closers) {
        // After the increment, closer is 1, 2 or 3 at the check below, so only the third closer,
        // OK, counts as accepting.
        SCOPED_TRACE(closer++);
        seed("CStillaraDlg_Source", {"kept.avi"});
        seed("CStillaraDlg_OutputDirectory", {});
        m_dlg = std::make_unique<CStillaraDlg>(nullptr, openForTest);
        m_dlg->show();
        m_dlg->OnSelchangeSource("new.avi");
        m_dlg->OnSelchangeOutputDirectory("/new/folder");
        close(*m_dlg);
        EXPECT_FALSE(m_dlg->isVisible());
        const bool ok = closer == 3;
        EXPECT_EQ(m_dlg->result(), ok ? QDialog::Accepted : QDialog::Rejected);
        const QStringList sources = ok ? QStringList{"kept.avi", "new.avi"} : QStringList{"kept.avi"};
        EXPECT_EQ(stored("CStillaraDlg_Source"), sources);
        // The output list was seeded empty, so it holds "/new/folder" only after OK.
        EXPECT_EQ(stored("CStillaraDlg_OutputDirectory"), ok ? QStringList{"/new/folder"} : QStringList{});
    }
}

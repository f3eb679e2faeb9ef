// The camera settings dialog, offscreen; pickers and toasts answered through the test hook.
#include "MonitorTestSupport.h"
#include "platform/testing/TestFiles.h"
#include "monitor/core/CVideo.h"
#include "monitor/core/CameraRuns.h"
#include "monitor/core/CameraStore.h"
#include "monitor/core/ScalePosition.h"
#include "monitor/ui/CCamera.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "widgets/Palette.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using monitor::CameraRecord;
using monitor::CameraStore;
using namespace monitor_testing;

namespace {

// Bytes of one camera's slot in the camera file. The file holds four slots, as
// OkWritesOnlyItsOwnSlot asserts, and slot k starts at k * kSlot.
constexpr int kSlot = 1728;

// Dialog controls carry their numeric id as object name. The lookup gives null when no child of
// type T has that name.
template <class T = QWidget>
T* control(const QWidget& window, int id)
{
    return window.findChild<T*>(QString::number(id));
}

// Removes both a directory (AnOkWhoseWriteFailsSaysSoAndStaysOpen makes one at the path) and a
// plain file, so every test starts without a camera file.
void removeCameraFiles()
{
    const QString path = monitor::cameraFilePath();
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    QFile::remove(path);
}

// Every text field set, ROI colour 1 (Black) and image capture on. Scale and neighbours are
// parameters, so the range tests can pass values outside the trackbars.
CameraRecord filledRecord(double scale = 1.30, int neighbours = 4)
{
    CameraRecord record;
    record.setCameraName(QStringLiteral("Door"));
    record.setConnectionString(QStringLiteral("rtsp://user:pw@127.0.0.1/door"));
    record.setCascadePath(QStringLiteral("/c/faces.xml"));
    record.setRecordingFolder(QStringLiteral("/rec"));
    record.setScaleFactor(scale);
    record.setMinNeighbours(neighbours);
    record.setRoiColour(1);
    record.setImageCapture(true);
    return record;
}

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        removeCameraFiles();
        replaceStore();
        // Loading with no file present makes the store's file, which the slot-comparing tests then
        // read as their starting bytes.
        store->load();
    }
    void TearDown() override
    {
        // The QPointer is null when a test already deleted the dialog. Deleting it here, before
        // runs and store go, keeps the dialog from outliving the store it was given.
        delete dialog.data();
        runs.reset();
        store.reset();
        removeCameraFiles();
    }
    // A new store with its runs, as the program has them: the runs are made on the store before
    // it loads, so every record it loads reaches them, and they go before the store they follow.
    void replaceStore()
    {
        runs.reset();
        store = std::make_unique<CameraStore>();
        runs = std::make_unique<monitor::CameraRuns>(*store);
    }
    // Opens camera k's dialog and lets its filling run.
    CCamera& open(int k)
    {
        dialog = new CCamera(&owner, *store, k, QPoint(100, 50));
        dialog->show();
        // The wait is scaled, so slower machines get more time before the exposure counts as
        // failed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.data(), platform::testing::scaledMs(platform::testing::kDefaultWait)));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return *dialog;
    }
    // Puts the record into both the store and the camera's run copy, so a test starts with the two
    // agreeing, as after an apply.
    void setRecord(int k, const CameraRecord& record)
    {
        store->record(k) = record;
        runs->video(k).setRecord(record);
    }
    // Raw, still encrypted bytes of slot k, read from the file and not from the store's memory.
    QByteArray slot(int k) { return platform::testing::readFile(store->path()).mid(k * kSlot, kSlot); }

    QWidget owner;
    std::unique_ptr<CameraStore> store;
    std::unique_ptr<monitor::CameraRuns> runs; // the cameras' record copies, following the store
    QPointer<CCamera> dialog;
    platform::RecordingUiHook hook;
};

TEST_F(SettingsDialog, OpeningChangesNothing)
{
    setRecord(2, filledRecord());
    const CameraRecord before = store->record(2);
    CCamera& camera = open(2);
    EXPECT_EQ(control<QLineEdit>(camera, 1004)->text(), QStringLiteral("Door"));
    EXPECT_EQ(control<QLineEdit>(camera, 1006)->text(), before.connectionString());
    // Opening fills the controls but applies nothing: both the store and the run copy still equal
    // the record set before.
    EXPECT_EQ(store->record(2), before);
    EXPECT_EQ(runs->video(2).snapshot(), before);
}

// "White" and "Black" show whole, side by side: neither is cut, neither covers the other's text.
TEST_F(SettingsDialog, TheColourCaptionsAreWhole)
{
    CCamera& camera = open(0);
    auto* white = control<QRadioButton>(camera, 1009);
    auto* black = control<QRadioButton>(camera, 1010);
    EXPECT_EQ(white->text(), QStringLiteral("White"));
    // Each radio button is at least as wide as its size hint, and White ends left of where Black
    // begins, so neither clips or overlaps the other.
    EXPECT_GE(white->width(), white->sizeHint().width());
    EXPECT_GE(black->width(), black->sizeHint().width());
    EXPECT_LE(white->geometry().right(), black->geometry().left());
}

TEST_F(SettingsDialog, ANewCameraOpensAtTenAndThree)
{
    CCamera& camera = open(1);
    // Positions 10 and 3 are kNewCameraScalePosition and kNewCameraNeighbours; the store record
    // stays a default one.
    EXPECT_EQ(camera.scaleSlider()->value(), 10);
    EXPECT_EQ(camera.neighboursSlider()->value(), 3);
    EXPECT_TRUE(control<QRadioButton>(camera, 1009)->isChecked());
    for (int id : {1004, 1006, 1007, 1011})
        EXPECT_TRUE(control<QLineEdit>(camera, id)->text().isEmpty()) << id;
    EXPECT_EQ(camera.bitmapOf(camera.recordingSwitch()), 144);
    EXPECT_EQ(camera.bitmapOf(camera.udpSwitch()), 148);
    EXPECT_EQ(camera.cameraIndex(), 1);
    EXPECT_EQ(store->record(1), CameraRecord());

    const QImage image = camera.grab().toImage();
    const QColor green = QColor::fromRgba(rtChartFramework::kBarGreen);
    // The drawn scale bar is checked on one pixel row: green over its filled part, white after.
    // Columns 83 to 85 are not checked.
    for (int x = 26; x <= 82; ++x)
        EXPECT_EQ(image.pixelColor(x, 53), green) << x;
    for (int x = 86; x < 148; ++x)
        EXPECT_EQ(image.pixelColor(x, 53), QColor(Qt::white)) << x;
}

TEST_F(SettingsDialog, EachCameraShowsItsOwnNumber)
{
    // Each call opens camera k, grabs the area where its number is drawn, and deletes the dialog,
    // so the next call builds a new one.
    const auto numberArea = [this](int k) {
        CCamera& camera = open(k);
        const QImage area = camera.grab().toImage().copy(QRect(16, 110, 12, 18));
        delete dialog.data();
        return area;
    };
    const QImage first = numberArea(0), second = numberArea(1);
    EXPECT_NE(first, second);
    int dark = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            dark += qGray(first.pixel(x, y)) < 100;
    // More than five dark pixels means a number is drawn there, not just a background that differs
    // between cameras.
    EXPECT_GT(dark, 5);
}

TEST_F(SettingsDialog, AStoredCameraOpensAtItsValuesAndOkStoresThemAgain)
{
    setRecord(0, filledRecord(1.30, 4));
    CCamera& camera = open(0);
    // Scale 1.30 maps to position 20 - 0.30 / 0.02 = 5, and 4 neighbours show as 4. ROI colour 1
    // checks Black.
    EXPECT_EQ(camera.scaleSlider()->value(), 5);
    EXPECT_EQ(camera.neighboursSlider()->value(), 4);
    EXPECT_TRUE(control<QRadioButton>(camera, 1010)->isChecked());
    control<QPushButton>(camera, 1)->click();
    QCoreApplication::processEvents();
    // OK either deleted the dialog or hid it; either way it is closed.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_DOUBLE_EQ(store->record(0).scaleFactor(), 1.30);
    // The slot is decrypted and parsed by the reference reader, so the bytes on disk are checked,
    // not only the record in memory.
    const auto plain = opensslDecrypt(QStringLiteral("zvpqhmtyrbxocnwe"), slot(0));
    ASSERT_TRUE(plain.has_value());
    const auto fields = fieldsOf(runReference(QStringLiteral("read-record"), *plain));
    EXPECT_EQ(fields.value("scale"), "1.3");
    EXPECT_EQ(fields.value("neighbours"), "4");
    EXPECT_EQ(fields.value("stored"), "1");
    EXPECT_EQ(fields.value("image_capture"), "1"); // no control changes it
}

TEST_F(SettingsDialog, OutOfRangeValuesShowClampedAndStayUntilChanged)
{
    // NaN gives position 10. Scale 0.0 gives 20 + 50 = 70, clamped to 20. Scale 5.0 gives 20 - 200
    // = -180, clamped to 1. Neighbours 99 show as 20.
    for (const double scale : {std::numeric_limits<double>::quiet_NaN(), 0.0, 5.0}) {
        CameraRecord record = filledRecord(scale, 99);
        setRecord(3, record);
        const CameraRecord before = store->record(3);
        CCamera& camera = open(3);
        EXPECT_EQ(camera.scaleSlider()->value(), monitor::positionFromScale(scale));
        EXPECT_EQ(camera.neighboursSlider()->value(), 20);
        // The record keeps its out-of-range values until a control is moved.
        EXPECT_EQ(store->record(3), before);
        // Deleted before the next pass opens camera 3 again.
        delete dialog.data();
    }
}

TEST_F(SettingsDialog, SliderMovesApplyAtOnce)
{
    setRecord(1, filledRecord());
    CCamera& camera = open(1);
    // Position 20 gives exactly 1.01, so plain equality holds. Position 1 gives 19 * 0.02 + 1 =
    // 1.38 through floating arithmetic, hence the DOUBLE_EQ.
    camera.scaleSlider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(store->record(1).scaleFactor(), 1.01);
    EXPECT_EQ(runs->video(1).snapshot().scaleFactor(), 1.01);
    camera.scaleSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(runs->video(1).snapshot().scaleFactor(), 1.38);
    camera.neighboursSlider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step up from the stored 4; the run copy keeps camera number 1.
    EXPECT_EQ(runs->video(1).snapshot().minNeighbours(), 5);
    EXPECT_EQ(runs->video(1).snapshot().cameraNumber(), 1);
}

TEST_F(SettingsDialog, TypedNameAndBlackReachTheWorkerBeforeOkAndCancelKeepsThem)
{
    // Changed in memory only. The file bytes below are read after it, and the test expects the
    // file to stay exactly as it was.
    store->record(0).setCameraName(QStringLiteral("untouched"));
    const QByteArray fileBefore = platform::testing::readFile(store->path());
    CCamera& camera = open(2);
    QLineEdit* name = control<QLineEdit>(camera, 1004);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Yard"));
    // Typing alone applies nothing. The Black click then applies the pending name together with
    // the colour.
    EXPECT_TRUE(store->record(2).cameraName().isEmpty()); // typing alone applies nothing
    QTest::mouseClick(control<QRadioButton>(camera, 1010), Qt::LeftButton);
    EXPECT_EQ(store->record(2).cameraName(), QStringLiteral("Yard"));
    EXPECT_EQ(store->record(2).roiColour(), 1);
    EXPECT_EQ(runs->video(2).snapshot().cameraName(), QStringLiteral("Yard"));
    EXPECT_EQ(runs->video(2).snapshot().roiColour(), 1);
    control<QPushButton>(camera, 2)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->record(2).cameraName(), QStringLiteral("Yard"));
    // Cancel leaves the applied name in the store but writes nothing, so the file still equals its
    // bytes from before the dialog opened.
    EXPECT_EQ(platform::testing::readFile(store->path()), fileBefore); // Cancel writes nothing
}

TEST_F(SettingsDialog, OkWritesOnlyItsOwnSlot)
{
    const QByteArray before = platform::testing::readFile(store->path());
    ASSERT_EQ(before.size(), 4 * kSlot);
    CCamera& camera = open(2);
    control<QLineEdit>(camera, 1004)->setText(QStringLiteral("Gate"));
    control<QPushButton>(camera, 1)->click();
    const QByteArray after = platform::testing::readFile(store->path());
    ASSERT_EQ(after.size(), before.size());
    // Slots 0 and 1 (the first 2 * kSlot bytes) and slot 3 are unchanged; only slot 2 differs.
    EXPECT_EQ(after.left(2 * kSlot), before.left(2 * kSlot));
    EXPECT_EQ(after.mid(3 * kSlot), before.mid(3 * kSlot));
    EXPECT_NE(after.mid(2 * kSlot, kSlot), before.mid(2 * kSlot, kSlot));
    const auto plain = opensslDecrypt(QStringLiteral("zvpqhmtyrbxocnwe"), after.mid(2 * kSlot, kSlot));
    ASSERT_TRUE(plain.has_value());
    const auto fields = fieldsOf(runReference(QStringLiteral("read-record"), *plain));
    EXPECT_EQ(fields.value("name"), hexOf(QStringLiteral("Gate")));
    EXPECT_EQ(fields.value("number"), "2");
    // A new camera opens at position 10, which gives (20 - 10) * 0.02 + 1 = 1.2.
    EXPECT_EQ(fields.value("scale"), "1.2"); // the new camera's position 10
    EXPECT_EQ(fields.value("neighbours"), "3");
}

TEST_F(SettingsDialog, SwitchesToggleTheirFlagsAndIcons)
{
    CCamera& camera = open(0);
    // Recording is refused without a folder, so one is typed before the switch is clicked.
    control<QLineEdit>(camera, 1011)->setText(QStringLiteral("/rec"));
    camera.recordingSwitch()->click();
    EXPECT_TRUE(runs->video(0).snapshot().recording());
    EXPECT_EQ(camera.bitmapOf(camera.recordingSwitch()), 146);
    camera.recordingSwitch()->click();
    EXPECT_FALSE(store->record(0).recording());
    EXPECT_EQ(camera.bitmapOf(camera.recordingSwitch()), 144);
    camera.udpSwitch()->click();
    EXPECT_TRUE(runs->video(0).snapshot().udp());
    EXPECT_EQ(camera.bitmapOf(camera.udpSwitch()), 147);
    // Neither switch, once it has a folder, shows a toast.
    EXPECT_TRUE(hook.toasts.empty());
}

TEST_F(SettingsDialog, RecordingWithoutAFolderIsRefused)
{
    CCamera& camera = open(0);
    camera.recordingSwitch()->click();
    EXPECT_EQ(hook.toastTexts(), QStringList{"No can do! No record directory specified."});
    EXPECT_FALSE(store->record(0).recording());
    EXPECT_EQ(camera.bitmapOf(camera.recordingSwitch()), 144);
    // The refused switch leaves the record equal to a default one, so the click applied nothing
    // else from the dialog either.
    EXPECT_EQ(store->record(0), CameraRecord()); // nothing applied
}

TEST_F(SettingsDialog, TypedTextsStopAtTheirFields)
{
    CCamera& camera = open(0);
    const struct {
        int id;
        // Longest accepted length of each field, in characters.
        int length;
    } fields[] = {{1004, 31}, {1006, 63}, {1007, 63}, {1011, 127}};
    for (const auto& f : fields) {
        QLineEdit* edit = control<QLineEdit>(camera, f.id);
        edit->clear();
        // Inserts 20 characters over each limit; the field keeps only its limit.
        edit->insert(QString(f.length + 20, u'x')); // as a paste does
        EXPECT_EQ(edit->text().size(), f.length) << f.id;
    }
}

TEST_F(SettingsDialog, NonAsciiTextsRoundTrip)
{
    // A character outside the basic plane, stored as a surrogate pair in QString.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    CCamera& camera = open(1);
    control<QLineEdit>(camera, 1004)->setText(QStringLiteral("Caf\u00e9 ") + smile);
    control<QLineEdit>(camera, 1007)->setText(QStringLiteral("/\u65e5\u672c/") + smile + ".xml");
    control<QLineEdit>(camera, 1011)->setText(QStringLiteral("/r\u00e9c"));
    control<QPushButton>(camera, 1)->click();
    // A separate store loads the file anew, so the texts are checked after the full write and read
    // and not from memory.
    CameraStore reread;
    reread.load();
    EXPECT_EQ(reread.record(1).cameraName(), QStringLiteral("Caf\u00e9 ") + smile);
    EXPECT_EQ(reread.record(1).cascadePath(), QStringLiteral("/\u65e5\u672c/") + smile + ".xml");
    EXPECT_EQ(reread.record(1).recordingFolder(), QStringLiteral("/r\u00e9c"));
}

TEST_F(SettingsDialog, PickerResultsTooLongAreRefused)
{
    CCamera& camera = open(0);
    const CameraRecord before = store->record(0);
    // 1 + 127 = 128 characters, one over the folder field's limit.
    hook.folderAnswers.push_back(QStringLiteral("/") + QString(127, u'f'));
    control<QPushButton>(camera, 1012)->click();
    // 1 + 63 = 64 characters, one over the cascade field's limit.
    hook.fileAnswers.push_back(QStringLiteral("/") + QString(63, u'c'));
    control<QPushButton>(camera, 1008)->click();
    EXPECT_EQ(hook.toastTexts(), (QStringList{"No can do! Folder path is longer than 127 characters.",
                                              "No can do! Cascade path is longer than 63 characters."}));
    EXPECT_TRUE(control<QLineEdit>(camera, 1011)->text().isEmpty());
    EXPECT_TRUE(control<QLineEdit>(camera, 1007)->text().isEmpty());
    // Both refusals leave the fields empty and the record as it was.
    EXPECT_EQ(store->record(0), before);
}

TEST_F(SettingsDialog, PickedFolderAppliesAtOnceAndPickedCascadeWaits)
{
    CCamera& camera = open(3);
    // 1 + 126 = 127 characters, exactly the limit, so it is accepted.
    const QString folder = QStringLiteral("/") + QString(126, u'f');
    hook.folderAnswers.push_back(folder);
    control<QPushButton>(camera, 1012)->click();
    EXPECT_EQ(control<QLineEdit>(camera, 1011)->text(), folder);
    EXPECT_EQ(store->record(3).recordingFolder(), folder);
    // A picked folder reaches both the store and the run copy at once.
    EXPECT_EQ(runs->video(3).snapshot().recordingFolder(), folder);

    const QString cascade = QStringLiteral("/") + QString(62, u'c');
    hook.fileAnswers.push_back(cascade);
    control<QPushButton>(camera, 1008)->click();
    EXPECT_EQ(control<QLineEdit>(camera, 1007)->text(), cascade);
    // A picked cascade only fills the field; the store keeps an empty path.
    EXPECT_TRUE(store->record(3).cascadePath().isEmpty());
    EXPECT_TRUE(hook.toasts.empty());
}

TEST_F(SettingsDialog, NumbersAndBarsSurviveARepaint)
{
    CCamera& moved = open(0);
    moved.scaleSlider()->triggerAction(QAbstractSlider::SliderSingleStepSub); // 10 -> 9
    ASSERT_EQ(moved.scaleSlider()->value(), 9);
    moved.repaint();
    const QRect area(14, 46, 140, 40); // the bar and the number under it
    const QImage movedImage = moved.grab().toImage().copy(area);
    delete dialog.data();

    // scaleFromPosition(9) gives 1.22, which positionFromScale maps back to 9. The fresh dialog
    // must draw the same bar and number as the moved one.
    CameraRecord atNine = filledRecord(monitor::scaleFromPosition(9), 3);
    setRecord(1, atNine);
    CCamera& fresh = open(1);
    ASSERT_EQ(fresh.scaleSlider()->value(), 9);
    EXPECT_EQ(fresh.grab().toImage().copy(area), movedImage);
}

TEST_F(SettingsDialog, AnOkWhoseWriteFailsSaysSoAndStaysOpen)
{
    // Runs go before the store they follow, and both go before the path is replaced by a
    // directory.
    runs.reset();
    store.reset();
    removeCameraFiles();
    ASSERT_TRUE(QDir().mkpath(monitor::cameraFilePath()));
    replaceStore();
    // A directory at the camera file's path makes the load fail with CannotOpen, and any later
    // write fails too.
    ASSERT_EQ(store->load().outcome, monitor::CameraLoad::Outcome::CannotOpen);
    CCamera& camera = open(1);
    control<QPushButton>(camera, 1)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(hook.toastTexts(), QStringList{"No can do! Cannot save the camera file."});
    ASSERT_FALSE(dialog.isNull());
    // A failed write shows its toast and leaves the dialog open and visible.
    EXPECT_TRUE(dialog->isVisible());
}

} // namespace

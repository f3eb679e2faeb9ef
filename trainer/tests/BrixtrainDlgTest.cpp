/*
 * Tests the trainer's dialog: its buttons, its tabs, the Train run timer and closing. Widgets are
 * found by object names that hold their numeric ids, and positions are compared in dialog units.
 * Run timing is driven by calling OnTimer, StageStarted and StageEnded directly with past times,
 * allowing slack for slow machines.
 */
#include "platform/DialogUnits.h"
#include "platform/testing/RecordingUiHook.h"
#include "platform/testing/Wait.h"
#include "trainer/ui/BrixtrainDlg.h"
#include "trainer/ui/Pages.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The seconds a "DD HH:MM:SS" time shows; -1 for any other text.
int shownSeconds(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(R"(^(\d\d) (\d\d):(\d\d):(\d\d)$)").match(text);
    if (!m.hasMatch())
        return -1;
    // Example: "01 02:03:04" gives ((1 × 24 + 2) × 60 + 3) × 60 + 4 = 93784.
    return ((m.captured(1).toInt() * 24 + m.captured(2).toInt()) * 60 + m.captured(3).toInt()) * 60 + m.captured(4).toInt();
}

// The seconds a busy machine may let pass between two lines of a test.
int slackSeconds() { return int(platform::testing::scaled(std::chrono::seconds(1)).count() / 1000); }

} // namespace

TEST(BrixtrainDlg, FiveButtonsByIdWithTheirTextsAndPlaces)
{
    CBrixtrainDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Brix Trainer");
    // Each entry gives a button's object name, its text, and its x and width in dialog units;
    // every button sits at y 192 with height 18.
    const struct {
        const char* id;
        const char* text;
        int x, width;
    } expected[] = {
        {"2", "Done", 36, 50},           {"1006", "New Project", 90, 50}, {"1004", "Save Project", 144, 50},
        {"1003", "Reset Defaults", 198, 60}, {"1002", "Train", 262, 50},
    };
    for (const auto& e : expected) {
        auto* button = dlg.findChild<QPushButton*>(e.id);
        ASSERT_NE(button, nullptr) << e.id;
        EXPECT_EQ(button->text(), e.text);
        EXPECT_EQ(button->geometry(), platform::dluRect(e.x, 192, e.width, 18)) << e.id;
        EXPECT_FALSE(button->autoDefault()) << e.id;
    }
}

TEST(BrixtrainDlg, TabsAtTheBottomWithThreePages)
{
    CBrixtrainDlg dlg;
    auto* tabs = dlg.findChild<QTabWidget*>("1024");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Project");
    EXPECT_EQ(tabs->tabText(1), "Process");
    EXPECT_EQ(tabs->tabText(2), "Settings");
    EXPECT_EQ(tabs->widget(0)->objectName(), "1025");
    EXPECT_EQ(tabs->widget(1)->objectName(), "1026");
    EXPECT_EQ(tabs->widget(2)->objectName(), "1027");
    // The tab widget fills the dialog except for 34 pixels of height.
    EXPECT_EQ(tabs->geometry().height(), dlg.height() - 34);
}

TEST(BrixtrainDlg, TrainShowsTheToastStartsTheTimerAndRefusesASecondRun)
{
    // The hook records toasts instead of showing them, so the test can read their text and
    // duration.
    platform::RecordingUiHook hook;
    CBrixtrainDlg dlg;
    auto* train = dlg.findChild<QPushButton*>("1002");
    ASSERT_NE(train, nullptr);
    EXPECT_FALSE(dlg.runTimerActive());
    QTest::mouseClick(train, Qt::LeftButton);
    ASSERT_EQ(hook.toasts.size(), 1u);
    EXPECT_EQ(hook.toasts[0].text, "Brix Trainer is live!");
    EXPECT_EQ(hook.toasts[0].durationMs, 2000);
    EXPECT_TRUE(dlg.runTimerActive());
    EXPECT_TRUE(dlg.runActive());

    // A second Train while the run is under way starts nothing.
    EXPECT_FALSE(train->isEnabled());
    // The button is disabled, so OnTrain is called directly to test the refusal itself.
    dlg.OnTrain();
    EXPECT_EQ(hook.toasts.size(), 1u);

    // A tick right after the start shows a total between 0 and the slack; no stage has begun yet,
    // so the stage time reads zero.
    dlg.OnTimer();
    const int total = shownSeconds(dlg.processPage()->totalTimeText());
    EXPECT_GE(total, 0) << dlg.processPage()->totalTimeText().toStdString();
    EXPECT_LE(total, slackSeconds());
    EXPECT_EQ(dlg.processPage()->stageTimeText(), "00 00:00:00");
    // Back-dating the stage start by 65 seconds makes the next tick show at least 65 seconds.
    dlg.StageStarted(QDateTime::currentMSecsSinceEpoch() - 65000);
    dlg.OnTimer();
    const QString stage = dlg.processPage()->stageTimeText();
    EXPECT_GE(shownSeconds(stage), 65) << stage.toStdString(); // "00 00:01:05" on a quick machine
    EXPECT_LE(shownSeconds(stage), 65 + slackSeconds()) << stage.toStdString();
    dlg.StageEnded();
    // A stage started and ended with no tick in between leaves the shown stage time unchanged.
    dlg.StageStarted(QDateTime::currentMSecsSinceEpoch() - 3000);
    dlg.StageEnded();
    dlg.OnTimer();
    EXPECT_EQ(dlg.processPage()->stageTimeText(), stage); // no stage running: kept

    dlg.RunEnded();
    EXPECT_TRUE(train->isEnabled());
}

TEST(BrixtrainDlg, DoneAndEnterBothCloseTheDialog)
{
    {
        CBrixtrainDlg dlg;
        dlg.show();
        QTest::mouseClick(dlg.findChild<QPushButton*>("2"), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        // Done closes the dialog as Rejected; Return, below, closes it as Accepted.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    {
        CBrixtrainDlg dlg;
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

// Nimbrel's main window, offscreen; toasts and dialogs answered through the test hook.
#include "multianalyzer/ui/CNimbrelDlg.h"
#include "platform/DialogUnits.h"
#include "platform/testing/RecordingUiHook.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NimbrelWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog = std::make_unique<CNimbrelDlg>();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    platform::RecordingUiHook hook;
    std::unique_ptr<CNimbrelDlg> dialog;
};

} // namespace

TEST_F(NimbrelWindow, OpensWithItsCaptionAndClosesByDone)
{
    EXPECT_EQ(dialog->windowTitle(), "Nimbrel");
    EXPECT_EQ(dialog->size(), QSize(990, 585));
    auto* done = dialog->findChild<QPushButton*>("2");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->geometry(), platform::dluRect(384, 342, 50, 14));
    done->click();
    EXPECT_FALSE(dialog->isVisible());
}

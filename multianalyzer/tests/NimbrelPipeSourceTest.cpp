// A named pipe as Nimbrel's source: the run ends at once with "End Of Source Data", as for any
// source that does not open, and closing the window returns at once with the run joined.
#include "multianalyzer/tests/NimbrelTestSupport.h"

#include "detection/testing/PipeSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nimbrel::testing;

TEST_F(NimbrelWindow, APipeAsTheSourceEndsTheRunAndTheWindowClosesAtOnce)
{
    QTemporaryDir folder;
    platform::testing::NamedPipe pipe(folder.filePath("clip.avi"));
    ASSERT_TRUE(pipe.made());
    dialog->sourceCombo()->setEditText(pipe.path());
    click(1024);
    ASSERT_TRUE(hook.toastTexts().contains("Nimbrel is live!"));
    detection::testing::expectRefusedAndClosedAtOnce(
        pipe, [&] { return hook.toastTexts().contains("End Of Source Data"); }, [&] { dialog->reject(); },
        [&] { return dialog->workerIdle() && !dialog->isVisible(); });
}

/*
 * Guards a dialog's one job with a busy flag: a failed job shows its toast and clears the flag so
 * it can run again, while a successful one shows the done toast, keeps the flag set and accepts
 * the dialog.
 */
#include "filetools/ClosingJob.h"

#include "foundation/Toast.h"
#include "platform/WaitCursor.h"

#include <QDialog>

namespace filetools {

void ClosingJob::run(QDialog& window, const std::function<std::optional<JobToast>()>& job, const JobToast& done)
{
    // A press that arrives while the job or a toast is serving events lands here and is dropped.
    if (m_busy)
        return;
    m_busy = true;
    std::optional<JobToast> failure;
    {
        platform::WaitCursor wait;
        failure = job();
    }
    if (failure) {
        Toast::Show(failure->text, failure->seconds, &window);
        m_busy = false;
        return;
    }
    Toast::Show(done.text, done.seconds, &window);
    window.accept();
}

} // namespace filetools

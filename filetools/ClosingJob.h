#pragma once
// The one job of a list tool's window: it runs once, says how it ended in a toast and, when it
// succeeded, ends the program.
#include <QString>
#include <functional>
#include <optional>

class QDialog;

namespace filetools {

struct JobToast {
    QString text;
    double seconds = 0;
};

class ClosingJob {
public:
    // A job is under way, or one succeeded and the window is closing: nothing may start.
    bool busy() const { return m_busy; }

    // Runs `job` under the wait cursor unless busy(). The job returns the toast of its failure
    // (the window stays and may start again once that toast has gone) or nothing: then `done`
    // is shown and the window closes with OK. The job and every toast serve events, so a
    // press may come in the middle of either; the guard turns it away, and after a success it
    // stays up for good.
    void run(QDialog& window, const std::function<std::optional<JobToast>()>& job, const JobToast& done);

private:
    bool m_busy = false;
};

} // namespace filetools

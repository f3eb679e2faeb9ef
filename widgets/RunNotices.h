#pragma once
// What a window shares with the runs it starts: their notices come from the runs' threads and
// are shown on the window's thread, and only while the window is not closing; closing ends
// the runs (waiting for them with events flowing) before the window is done. One per window,
// a member of it, so it lives as long as the window the calls are posted to.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace widgets {

class RunNotices {
public:
    // `logLabel` names the runs in the debug log ("compare run:"); toasts stand `toastSeconds`
    // over `window`.
    RunNotices(QWidget* window, const char* logLabel, double toastSeconds);
    RunNotices(const RunNotices&) = delete;
    RunNotices& operator=(const RunNotices&) = delete;

    // Any thread: the run's own message (OpenCV's) to the debug log when there is one, then
    // `text` as a toast on the window's thread unless the window is closing by then.
    void notice(const QString& text, const QString& openCvMessage);
    // Any thread: `show` runs on the window's thread unless the window is closing by then.
    void post(std::function<void()> show);
    // The window's thread: a toast over the window unless it is closing.
    void show(const QString& text) const;

    bool closing() const { return m_closing; }
    // The window's thread (OK, Esc, the close box): nothing posted is shown from now on;
    // `endRuns` stops the runs and waits for them with events flowing; then `dialog` is done.
    void closeWith(QDialog& dialog, int result, const std::function<void()>& endRuns);

private:
    QWidget* m_window;
    const char* m_logLabel;
    double m_toastSeconds;
    bool m_closing = false;
};

} // namespace widgets

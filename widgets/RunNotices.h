#pragma once
// What a window shares with the runs it starts: their notices come from the runs' threads and
// are shown on the window's thread, and only while the window is not closing. Closing takes
// the window (and every window it owns) off the screen at once and then ends the runs,
// waiting for them with events flowing, before the window is done: however long a run takes
// to return (a stream that never answers), nothing stands still on the screen meanwhile, and
// nothing a closing run sends shows any more. One per window, a member of it, so it lives as
// long as the window the calls are posted to.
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
    void notice(const QString& text, const QString& openCvMessage = {});
    // Any thread: `show` runs on the window's thread unless the window is closing by then.
    void post(std::function<void()> show);
    // The window's thread: a toast over the window unless it is closing.
    void show(const QString& text) const;

    bool closing() const { return m_closing; }
    // The window's thread, once closing has begun (and what closing saves is saved): nothing
    // posted is shown from now on; the window and the windows it owns leave the screen at
    // once; then `endRuns` stops the runs and waits for them with events flowing. Only the
    // first call does anything (a close asked for again while the runs end, the window's
    // destructor after a close).
    void close(const std::function<void()>& endRuns);
    // close(), then `dialog` is done with `result`: its exec() returns once this returns.
    void closeWith(QDialog& dialog, int result, const std::function<void()>& endRuns);

private:
    QWidget* m_window;
    const char* m_logLabel;
    double m_toastSeconds;
    bool m_closing = false;
};

// The notice part of a detecting program's window sink: `Sink` is the program's run sink, whose
// notice(Notice, openCvMessage) this answers with the notice's text through the window's
// notices, from the run's thread. The program's sink adds what its runs show.
template <class Sink, class Notice>
class NoticesToWindow : public Sink {
public:
    using TextOf = QString (*)(Notice);
    NoticesToWindow(RunNotices& notices, TextOf textOf) : m_notices(notices), m_textOf(textOf) {}
    void notice(Notice notice, const QString& openCvMessage) override
    {
        m_notices.notice(m_textOf(notice), openCvMessage);
    }

private:
    RunNotices& m_notices;
    TextOf m_textOf;
};

} // namespace widgets

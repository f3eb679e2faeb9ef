#include "widgets/RunNotices.h"

#include "foundation/Toast.h"
#include "platform/Startup.h"
#include "platform/Threading.h"

#include <QDebug>
#include <QDialog>
#include <QPointer>

namespace widgets {

RunNotices::RunNotices(QWidget* window, const char* logLabel, double toastSeconds)
    : m_window(window), m_logLabel(logLabel), m_toastSeconds(toastSeconds)
{
}

void RunNotices::notice(const QString& text, const QString& openCvMessage)
{
    if (!openCvMessage.isEmpty())
        qCDebug(platform::programLog()) << m_logLabel << openCvMessage;
    post([this, text] { show(text); });
}

void RunNotices::post(std::function<void()> show)
{
    // Dropped with the window; the window and this object go together.
    platform::postTo(m_window, [this, show = std::move(show)] {
        if (!m_closing)
            show();
    });
}

void RunNotices::show(const QString& text) const
{
    if (!m_closing)
        Toast::Show(text, m_toastSeconds, m_window);
}

void RunNotices::close(const std::function<void()>& endRuns)
{
    if (m_closing)
        return;
    m_closing = true;
    // Off the screen before the wait: the windows it owns first (a hidden window does not hide
    // the top-level windows it owns), then the window itself. A hidden window is not repainted,
    // so what the runs hand over meanwhile shows nowhere.
    QList<QPointer<QWidget>> owned;
    for (QWidget* child : m_window->findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible())
            owned.append(child);
    }
    for (const QPointer<QWidget>& child : owned) {
        if (child)
            child->hide();
    }
    m_window->hide();
    endRuns();
}

void RunNotices::closeWith(QDialog& dialog, int result, const std::function<void()>& endRuns)
{
    if (m_closing)
        return;
    close(endRuns);
    dialog.QDialog::done(result);
}

} // namespace widgets

#include "widgets/RunNotices.h"

#include "foundation/Toast.h"
#include "platform/Startup.h"
#include "platform/Threading.h"

#include <QDebug>
#include <QDialog>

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

void RunNotices::closeWith(QDialog& dialog, int result, const std::function<void()>& endRuns)
{
    m_closing = true;
    // The runs may still be in a frame: they end, with events flowing, before the window goes.
    endRuns();
    dialog.QDialog::done(result);
}

} // namespace widgets

#pragma once
// A recording hook whose toasts can run an action, as a real toast serves whatever arrives
// while it shows (a toast is modal and runs its own event loop). With no action it only
// records.
#include "platform/testing/RecordingUiHook.h"

#include <functional>

namespace filetools::testing {

class ToastActionHook : public platform::RecordingUiHook {
public:
    void toast(const QString& text, int durationMs) override
    {
        RecordingUiHook::toast(text, durationMs);
        if (m_action && text.startsWith(m_textStart)) {
            // Once only: the action may itself bring a further toast.
            const std::function<void()> action = std::move(m_action);
            m_action = nullptr;
            ++actionsRun;
            action();
        }
    }

    // Runs `action` under the first toast whose text begins with `textStart`.
    void duringToast(const QString& textStart, std::function<void()> action)
    {
        m_textStart = textStart;
        m_action = std::move(action);
    }

    int actionsRun = 0;

private:
    QString m_textStart;
    std::function<void()> m_action;
};

} // namespace filetools::testing

#pragma once
// A UiHook for tests: records toasts and message boxes and gives queued answers.
#include "platform/UiHooks.h"

#include <QStringList>
#include <deque>
#include <mutex>

namespace platform {

class RecordingUiHook : public UiHook {
public:
    struct Toast {
        QString text;
        int durationMs;
    };
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    RecordingUiHook() : m_scope(this) {}

    void toast(const QString& text, int durationMs) override
    {
        std::lock_guard lock(m_mutex);
        toasts.push_back({text, durationMs});
    }
    QString openFileName(const QString& caption, const QString&, const QString& filter) override
    {
        noteFileDialog(caption, filter);
        return next(fileAnswers);
    }
    QString existingFolder(const QString&, const QString&) override { return next(folderAnswers); }
    QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons) override
    {
        std::lock_guard lock(m_mutex);
        messages.push_back({icon, title, text});
        if (messageAnswers.empty())
            return QMessageBox::Ok;
        const auto answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }

    std::optional<QPoint> pointerPosition() override
    {
        std::lock_guard lock(m_mutex);
        return pointer;
    }

    QStringList toastTexts() const
    {
        std::lock_guard lock(m_mutex);
        QStringList out;
        for (const auto& t : toasts)
            out << t.text;
        return out;
    }

    std::vector<Toast> toasts;
    std::vector<Message> messages;
    QStringList fileCaptions;          // the title each open file dialog was given, in order
    QStringList fileFilters;           // the filter each open file dialog was given, in order
    std::deque<QString> fileAnswers;   // next answers of open file dialogs ("" = Cancel)
    std::deque<QString> folderAnswers; // next answers of folder pickers ("" = Cancel)
    std::deque<QMessageBox::StandardButton> messageAnswers;
    std::optional<QPoint> pointer; // where the pointer is said to be; none: the real one

private:
    void noteFileDialog(const QString& caption, const QString& filter)
    {
        std::lock_guard lock(m_mutex);
        fileCaptions << caption;
        fileFilters << filter;
    }
    QString next(std::deque<QString>& answers)
    {
        std::lock_guard lock(m_mutex);
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }

    mutable std::mutex m_mutex;
    ScopedUiHook m_scope;
};

} // namespace platform

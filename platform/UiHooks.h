#pragma once
// Every dialog that waits for the operator (toasts, file and folder pickers, message boxes)
// goes through these functions, and so does the pointer's position. A test installs a hook
// and answers them without showing anything or waiting.
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace platform {

class UiHook {
public:
    virtual ~UiHook() = default;
    // A toast was asked for; with a hook installed it is not shown.
    virtual void toast(const QString& text, int durationMs) = 0;
    // The chosen path, or an empty string for Cancel.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString existingFolder(const QString& caption, const QString& folder) = 0;
    virtual QMessageBox::StandardButton messageBox(QMessageBox::Icon icon, const QString& title,
                                                   const QString& text,
                                                   QMessageBox::StandardButtons buttons) = 0;
    // The pointer's position on the screen; none leaves it to the real pointer.
    virtual std::optional<QPoint> pointerPosition() { return std::nullopt; }
};

// The installed hook, or null in a normal run.
UiHook* uiHook();
void setUiHook(UiHook* hook);

// Installs a hook for the lifetime of the object.
class ScopedUiHook {
public:
    explicit ScopedUiHook(UiHook* hook) : m_previous(uiHook()) { setUiHook(hook); }
    ~ScopedUiHook() { setUiHook(m_previous); }
    ScopedUiHook(const ScopedUiHook&) = delete;
    ScopedUiHook& operator=(const ScopedUiHook&) = delete;

private:
    UiHook* m_previous;
};

// The filter of the file dialogs that pick a video source (Oskarda, Nimbrel, Pelvane, Confidence).
inline constexpr const char* kVideoFileFilter = "Videos (*.avi *.mpg *.mov);;All Files (*)";
// The same filter with further patterns among the videos (Stillara's also takes "*.mp4").
QString videoFileFilterWith(const QString& morePatterns);

// The dialogs, through the hook when one is installed.
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& folder = {},
                        const QString& filter = {});
QString askExistingFolder(QWidget* parent, const QString& caption, const QString& folder = {});
// The pointer's position on the screen (QCursor::pos() unless a hook answers).
QPoint pointerPosition();

QMessageBox::StandardButton askMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                          const QString& title, const QString& text,
                                          QMessageBox::StandardButtons buttons = QMessageBox::Ok);

} // namespace platform

/*
 * Routes each operator dialog and the pointer query to the hook installed through setUiHook when
 * one is, and to the real Qt dialog or QCursor otherwise. The hook pointer is held atomically, so
 * each call reads whichever hook was stored last.
 */
#include "platform/UiHooks.h"

#include <QCursor>
#include <QFileDialog>
#include <atomic>

namespace platform {
namespace {
std::atomic<UiHook*> g_hook{nullptr};
}

UiHook* uiHook() { return g_hook.load(); }
void setUiHook(UiHook* hook) { g_hook.store(hook); }

QString videoFileFilterWith(const QString& morePatterns)
{
    QString filter = QString::fromLatin1(kVideoFileFilter);
    // Inserts the extra patterns before the first ')', inside the video group: "*.mp4" gives
    // "Videos (*.avi *.mpg *.mov *.mp4);;All Files (*)".
    filter.insert(filter.indexOf(u')'), u' ' + morePatterns);
    return filter;
}

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (UiHook* hook = uiHook())
        return hook->openFileName(caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString askExistingFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    if (UiHook* hook = uiHook())
        return hook->existingFolder(caption, folder);
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QPoint pointerPosition()
{
    // A hook that answers nullopt falls through to the real pointer.
    if (UiHook* hook = uiHook())
        if (const std::optional<QPoint> position = hook->pointerPosition())
            return *position;
    return QCursor::pos();
}

QMessageBox::StandardButton askMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                          const QString& text, QMessageBox::StandardButtons buttons)
{
    if (UiHook* hook = uiHook())
        return hook->messageBox(icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    // With standard buttons, exec() returns the clicked button's value.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace platform

#pragma once
// The Monitor's main window: four camera panes of 320 x 240 in a two-by-two grid. At start it
// has the camera store load the four cameras and the camera runs start every camera with a
// connection string; each camera's views appear in its pane. Resting the pointer on a pane
// for 2 seconds opens that camera's settings next to the pointer; OK saves all four cameras
// and ends the program. Closing takes the window off the screen at once; the cameras are
// stopped and joined behind it, and the program ends once the last has returned (a camera in
// a stream's open or read at most its time-out later).
#include "monitor/core/CameraRuns.h"
#include "monitor/core/CameraStore.h"
#include "monitor/core/DatagramTargets.h"
#include "monitor/ui/PaneHandOver.h"
#include "widgets/RunNotices.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CCamera;
namespace platform {
class HoverTracker;
class ProfileStore;
}

class CSkervaneDlg : public QDialog {
    Q_OBJECT
public:
    // `targets` empty: the datagram settings are not valid; the cameras send nothing.
    explicit CSkervaneDlg(std::optional<monitor::DatagramTargets> targets, QWidget* parent = nullptr);
    ~CSkervaneDlg() override;

    // Loads the cameras and starts their runs, the first before the window is shown and each
    // next one the pause later.
    void startCameras();

    monitor::CameraStore& store() { return m_store; }
    monitor::CameraRuns& cameraRuns() { return m_runs; }
    PaneHandOver& panes() { return m_panes; }
    platform::HoverTracker* hoverTracker() const { return m_hover; }
    // The open settings dialog of a camera, or null.
    CCamera* settingsDialog(int camera) const;
    // Opens (or raises) camera k's settings for the client point.
    void openSettings(int camera, QPoint clientPoint);

public slots:
    void accept() override; // OK: save all four cameras, then close
    void reject() override; // the close box and Esc: close without saving

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onRested(QWidget* widget, QPoint local);
    // Ends every open settings dialog as its Cancel would.
    void closeSettings();
    void closeWith(int result);
    void showPendingToasts();

    widgets::RunNotices m_notices;
    PaneHandOver m_panes;
    monitor::CameraStore m_store;
    monitor::CameraRuns m_runs; // after the panes and the store: its workers end before they go
    platform::HoverTracker* m_hover = nullptr;
    std::array<QPointer<CCamera>, monitor::kCameraCount> m_settings;
    QStringList m_pendingToasts;
};

// The Monitor's window as the program makes it: reads the datagram settings from the
// profile, builds the window, lets `prepare` adjust it (tests), and starts the cameras.
std::unique_ptr<CSkervaneDlg> makeMonitorWindow(const platform::ProfileStore& profile,
                                                const std::function<void(CSkervaneDlg&)>& prepare = {});

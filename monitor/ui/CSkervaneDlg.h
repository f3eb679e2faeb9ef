#pragma once
// The Monitor's main window: four camera panes of 320 x 240 in a two-by-two grid. At start it
// loads the four cameras and starts a worker for every camera with a connection string; each
// worker's views appear in its pane. Resting the pointer on a pane for 2 seconds opens that
// camera's settings next to the pointer; OK saves all four cameras and ends the program.
#include "monitor/core/CameraStore.h"
#include "monitor/core/DatagramTargets.h"
#include "monitor/ui/PaneHandOver.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CCamera;
class QTimer;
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

    // The pause between the cameras at start (250 ms; tests set 0, which starts all at once).
    void setCameraGapMs(int ms) { m_cameraGapMs = ms; }
    // Loads the cameras and starts their workers, the first before the window is shown and each
    // next one the pause later.
    void startCameras();

    monitor::CameraStore& store() { return *m_store; }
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
    void stopCameras();
    void showPendingToasts();
    // Starts the cameras from the next one not started, up to the next pause.
    void startNextCameras();

    std::optional<monitor::DatagramTargets> m_targets;
    PaneHandOver m_panes;
    std::unique_ptr<monitor::CameraStore> m_store;
    platform::HoverTracker* m_hover = nullptr;
    std::array<QPointer<CCamera>, monitor::kCameraCount> m_settings;
    QStringList m_pendingToasts;
    int m_cameraGapMs = 250;
    int m_nextCamera = monitor::kCameraCount; // the next camera to start
    QTimer* m_cameraStarts = nullptr;
    bool m_stopping = false;
    bool m_stopped = false;
};

// The Monitor's window as the program makes it: reads the datagram settings from the
// profile, builds the window, lets `prepare` adjust it (tests), and starts the cameras.
std::unique_ptr<CSkervaneDlg> makeMonitorWindow(const platform::ProfileStore& profile,
                                                const std::function<void(CSkervaneDlg&)>& prepare = {});

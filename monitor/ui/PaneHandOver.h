#pragma once
// The hand-over of the cameras' views to the main window: per pane the latest image and
// status, guarded by a lock, with at most one repaint queued. Workers call in from their own
// threads and never wait for the window.
#include "monitor/core/CameraThread.h"
#include "monitor/core/Panes.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <mutex>

class QPainter;

class PaneHandOver : public monitor::CameraViewSink {
public:
    explicit PaneHandOver(QWidget* window);

    // From any thread. Panes outside 0..3 show nothing.
    void presentView(int pane, const cv::Mat& bgraView) override;
    void presentStatus(int pane, monitor::PaneStatus status) override;

    // Paints every pane: its latest picture (nothing before the first, so the window's
    // background shows) and its status over it.
    void paint(QPainter& painter) const;

    // A copy of the pane's latest image (Format_RGB32), and its status.
    QImage image(int pane) const;
    monitor::PaneStatus status(int pane) const;
    // Repaints asked for and not yet run.
    int queuedUpdates(int pane) const;

private:
    struct Slot {
        mutable std::mutex lock;
        QImage image;
        monitor::PaneStatus status = monitor::PaneStatus::Live;
        bool pending = false;
    };
    void askRepaint(int pane, Slot& slot);

    QPointer<QWidget> m_window;
    std::array<Slot, monitor::kCameraCount> m_slots;
    std::array<std::atomic<int>, monitor::kCameraCount> m_queued{};
};

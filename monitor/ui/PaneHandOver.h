#pragma once
// The hand-over of the cameras' views to the main window: per pane the latest image and
// status, each pane with its own picture hand-over (at most one repaint of the pane queued).
// Workers call in from their own threads and never wait for the window.
#include "monitor/core/CameraRun.h"
#include "monitor/core/Panes.h"
#include "widgets/PictureHandOver.h"

#include <QImage>
#include <QWidget>

#include <array>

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
    struct View {
        QImage image;
        monitor::PaneStatus status = monitor::PaneStatus::Live;
    };
    using PanePicture = pictureHandOver::NewestPicture<View>;

    std::array<PanePicture, monitor::kCameraCount> m_panes;
};

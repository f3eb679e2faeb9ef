#pragma once
// The small modeless dialog in which the operator sets one camera: name, connection string,
// cascade, recording folder, the detector's scale factor and neighbours, the rectangle colour
// and the recording and UDP switches. Slider, switch and colour changes apply at once to the
// camera's record and its running worker; OK also writes the camera's slot of the file.
#include "platform/WinRect.h"

#include <QDialog>
#include <QPoint>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace monitor {
class CameraRecord;
class CameraStore;
}

class CCamera : public QDialog {
    Q_OBJECT
public:
    // Edits camera `cameraIndex` of the store in place; placed with its frame's top-left at
    // `placement` (screen coordinates).
    CCamera(QWidget* mainDialog, monitor::CameraStore& store, int cameraIndex, QPoint placement);
    ~CCamera() override;

    int cameraIndex() const { return m_index; }
    QSlider* scaleSlider() const { return m_scale; }
    QSlider* neighboursSlider() const { return m_neighbours; }
    QPushButton* recordingSwitch() const { return m_recordingButton; }
    QPushButton* udpSwitch() const { return m_udpButton; }
    // The image a switch shows now (144/146 recording, 148/147 UDP).
    int bitmapOf(const QPushButton* button) const;

    static constexpr platform::WinRect kScaleBar{24, 50, 148, 58};
    static constexpr platform::WinRect kNeighboursBar{169, 50, 293, 58};

public slots:
    void OnFillControls();
    void OnToggleRecording();
    void OnToggleUdp();
    void OnSelectCascade();
    void OnSelectRecordingDirectory();
    void ApplySettings();
    void accept() override; // OK: store, write slot k, close

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls();
    void storeControls();
    void showSwitch(QPushButton* button, bool on);
    monitor::CameraRecord& record() const;

    monitor::CameraStore& m_store;
    int m_index;
    QPoint m_placement;
    bool m_filled = false;
    bool m_recordingOn = false;
    bool m_udpOn = false;

    QSlider* m_scale = nullptr;
    QSlider* m_neighbours = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_connection = nullptr;
    QLineEdit* m_cascade = nullptr;
    QLineEdit* m_folder = nullptr;
    QRadioButton* m_white = nullptr;
    QRadioButton* m_black = nullptr;
    QPushButton* m_recordingButton = nullptr;
    QPushButton* m_udpButton = nullptr;
};

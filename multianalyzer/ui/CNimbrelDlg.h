#pragma once
// Nimbrel's main window: the video, six cascade slots with their strip charts, the source
// and the mode buttons.
#include <QDialog>

class CNimbrelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNimbrelDlg(QWidget* parent = nullptr);
    ~CNimbrelDlg() override;

    // The client area holds every control: the statistics buttons end at x 982, "Done" at y 579.
    static constexpr int kClientWidth = 990;
    static constexpr int kClientHeight = 585;
};

#pragma once
// Stillara's window: source and output folder with their recent lists, format, grey, blur,
// prefix, first number and step, Start and Stop, and the newest still's preview and count.
#include "detection/FrameSource.h"
#include "platform/Worker.h"
#include "stills/core/StillExtractor.h"
#include "widgets/PictureHandOver.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ButtonHoverProc;
class RecentCombo;

class CStillaraDlg : public QDialog {
    Q_OBJECT
public:
    // `openSource` turns the source into frames on the worker's thread; tests pass fakes.
    explicit CStillaraDlg(QWidget* parent = nullptr,
                          detection::FrameSourceFactory openSource = detection::openCaptureFrameSource);
    ~CStillaraDlg() override;

    void OnFindSource();
    void OnFindOutputDirectory();
    // The operator picked an entry; the text is the one shown before the pick.
    void OnSelchangeSource(const QString& textBeforePick);
    void OnSelchangeOutputDirectory(const QString& textBeforePick);
    void OnStartExtraction();
    void OnStopExtraction();
    void OnBnClickedOk();   // stores both recent lists, then closes
    void reject() override; // Esc and the close box: closes without storing

    // What the window shows and runs, for tests: runs started whose end the window has not
    // yet heard of.
    int workerCount() const { return m_runs; }
    long long shownCount() const;
    QImage shownPreview() const; // null before the first still
    int paintCount() const { return m_paints; }
    RecentCombo* sourceList() const { return m_sourceList; }
    ButtonHoverProc* hoverHelp() const { return m_hover; }

    static constexpr QPoint kPreviewAt{60, 160};
    static constexpr QPoint kCountAt{160, 166};
    static constexpr int kRepaintIntervalMs = 33; // about 30 pictures a second at most

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class RunSink;

    void createControls();
    void createStartStop();
    // Called on a worker's thread for every still it writes.
    void keepNewestStill(const cv::Mat& preview, long long count);
    void clearShownStill();
    void runEnded(const stills::ExtractionOutcome& outcome);
    // Stops every run and waits for them while events keep flowing.
    void stopAndJoinWorkers();

    detection::FrameSourceFactory m_openSource;

    QComboBox* m_sourceBox = nullptr;
    QComboBox* m_outputBox = nullptr;
    RecentCombo* m_sourceList = nullptr;
    RecentCombo* m_outputList = nullptr;
    QRadioButton* m_jpg = nullptr;
    QRadioButton* m_png = nullptr;
    QCheckBox* m_grey = nullptr;
    QCheckBox* m_blur = nullptr;
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_startNumber = nullptr;
    QLineEdit* m_framesToSkip = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    ButtonHoverProc* m_hover = nullptr;

    int m_runs = 0;
    bool m_closing = false;

    // The newest still of any worker, written by the workers, painted from here.
    struct ShownStill {
        QImage preview;
        long long count = 0;
    };
    pictureHandOver::NewestPicture<ShownStill> m_shown;
    int m_paints = 0;

    // Every Start runs beside those running. Declared last, so it goes first: the workers are
    // joined before the picture and the source factory they use go, even without close().
    platform::WorkerSet m_workers;
};

#pragma once
// One run of Confidence: the detection run of every detecting program, with Confidence's work
// on each frame: the frame is shrunk to a 320 x 240 view, the cascade detects on it with level
// weights, every detection is marked and becomes one chart point, the view is handed on, and
// the run waits as long as the speed says. The runs go side by side on the controller's
// ConfidenceRuns; tests drive one step by step.
#include "confidence/core/ConfidenceState.h"
#include "detection/Detection.h"
#include "detection/DetectionRun.h"
#include "detection/ProgramRun.h"
#include "detection/RunSet.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace confidence {

// What Start hands the run: the source text and the classifier the controller loaded.
struct ConfidenceSnapshot {
    QString source;
    std::unique_ptr<cv::CascadeClassifier> cascade;
};

// SourceDoesNotOpen (the run goes on trying until Stop), StillUnreadable and OpenCvError (the
// run ends).
using ConfidenceNotice = detection::RunEvent;
// The texts the operator is shown, each for 2000 ms.
QString noticeText(ConfidenceNotice notice);

// Where the run's results go. Called on the run's thread; never waits for a window.
class ConfidenceSink {
public:
    virtual ~ConfidenceSink() = default;
    // One detection's weight, in the order OpenCV returned them, after its marks are drawn.
    virtual void addChartPoint(double levelWeight) = 0;
    // The marked view (BGRA 320 x 240), valid only during the call.
    virtual void showView(const cv::Mat& view) = 0;
    // A notice for the operator; after StillUnreadable and OpenCvError the run ends.
    virtual void notice(ConfidenceNotice notice, const QString& openCvMessage) = 0;
    // The detections of one frame, before they are marked (for those who check them).
    virtual void detectionsFound(const detection::Detections&) {}
};

// The run's waits are the speed delay and the back-off after a failed read.
// The pause after each cycle: 501 - 25 s ms for speed s (1 to 20): 476 ms to 1 ms.
std::chrono::milliseconds speedDelay(int speed);

class ConfidenceRun : public detection::SnapshotRun<ConfidenceSnapshot, ConfidenceState, ConfidenceSink> {
public:
    using SnapshotRun::SnapshotRun;

private:
    bool beginWork(detection::DetectionRun& run) override;
    bool workOn(cv::Mat& frame, detection::DetectionRun& run) override;

    detection::Detections m_detections;
};

// Confidence's runs: each Start one more beside those running, all reading the controller's one
// state and drawing into the window's one chart.
using ConfidenceRuns = detection::RunSet<ConfidenceRun>;

} // namespace confidence

#pragma once
// One run of Confidence, in plain C++: frame by frame the source is shrunk to a 320 x 240
// view, the cascade detects on it with level weights, every detection is marked and becomes
// one chart point, the view is handed on, and the run waits as long as the speed says. The
// thread and the window live elsewhere; tests drive it step by step.
#include "confidence/core/ConfidenceState.h"
#include "detection/DetectionRules.h"
#include "detection/FrameFeed.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace confidence {

// What Start hands the run: the source text and the classifier it has loaded.
struct ConfidenceSnapshot {
    QString source;
    std::unique_ptr<cv::CascadeClassifier> cascade;
};

enum class ConfidenceNotice {
    SourceDoesNotOpen, // the run goes on trying until Stop
    StillUnreadable,   // the run ends
    OpenCvError,       // the run ends
};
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
using detection::RunWait;
using detection::StopRequested;

// The pause after each cycle: 501 - 25 s ms for speed s (1 to 20): 476 ms to 1 ms.
std::chrono::milliseconds speedDelay(int speed);

class ConfidenceRun {
public:
    static constexpr std::chrono::milliseconds kReadBackOff = detection::FrameFeed::kReadBackOff;
    static inline const cv::Size kViewSize{320, 240};

    ConfidenceRun(ConfidenceSnapshot snapshot, const ConfidenceState& state, ConfidenceSink& sink,
                  detection::FrameSourceFactory openSource, RunWait wait, StopRequested stopRequested);
    ~ConfidenceRun();

    // Run start: opens the source (one notice when it does not open and no still waits).
    void start();
    // One cycle (one read attempt). False when the run has ended.
    bool step();
    // start, then cycles until the end.
    void run();

private:
    bool fail(ConfidenceNotice notice, const std::string& message);

    ConfidenceSnapshot m_snapshot;
    const ConfidenceState& m_state;
    ConfidenceSink& m_sink;
    detection::FrameSourceFactory m_openSource;
    RunWait m_wait;
    StopRequested m_stopRequested;

    std::unique_ptr<detection::FrameFeed> m_feed;
    bool m_ended = false;
    cv::Mat m_frame;
    detection::ViewImages m_view; // this worker's own view and grey image
    detection::Detections m_detections;
};

} // namespace confidence

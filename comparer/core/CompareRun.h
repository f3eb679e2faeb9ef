#pragma once
// One compare run of Pelvane, in plain C++: for every frame of one source, cascade A and
// cascade B each detect on their own 320 x 240 view with their own scale factor and
// neighbours; each view is marked by its own cascade only, and both views and both counts go
// to the sink. The thread and the window live elsewhere; tests drive it step by step.
#include "comparer/core/CompareState.h"
#include "detection/DetectionRules.h"
#include "detection/FrameFeed.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pelvane {

// What Start hands the run: the source text and the two classifiers it has loaded.
struct CompareSnapshot {
    QString source;
    std::unique_ptr<cv::CascadeClassifier> cascadeA;
    std::unique_ptr<cv::CascadeClassifier> cascadeB;
};

enum class CompareNotice {
    SourceDoesNotOpen, // the run goes on trying until Stop
    StillUnreadable,   // the run ends
    OpenCvError,       // the run ends
};
// The texts the operator is shown, each for 2000 ms.
QString noticeText(CompareNotice notice);

// One frame's results. The images and lists are valid only during the call.
struct CompareFrame {
    const cv::Mat& viewA; // BGRA 320 x 240, marked by cascade A
    const cv::Mat& viewB; // the same frame, marked by cascade B
    const detection::Detections& detectionsA;
    const detection::Detections& detectionsB;
};

// Where the run's results go. Called on the run's thread; never waits for a window.
class CompareSink {
public:
    virtual ~CompareSink() = default;
    // Both views, then both counts (A as series 0, B as series 1).
    virtual void showFrame(const CompareFrame& frame) = 0;
    // A notice for the operator; after StillUnreadable and OpenCvError the run ends.
    virtual void notice(CompareNotice notice, const QString& openCvMessage) = 0;
};

using detection::RunWait;
using detection::StopRequested;

class CompareRun {
public:
    static constexpr std::chrono::milliseconds kReadBackOff = detection::FrameFeed::kReadBackOff;
    static inline const cv::Size kViewSize{320, 240};

    CompareRun(CompareSnapshot snapshot, const CompareState& state, CompareSink& sink,
               detection::FrameSourceFactory openSource, RunWait wait, StopRequested stopRequested);
    ~CompareRun();

    // Run start: opens the source (one notice when it does not open and no still waits).
    void start();
    // One pass of the frame loop (one read attempt). False when the run has ended.
    bool step();
    // start, then steps until the end.
    void run();

private:
    bool detectAndMark(Cascade which, cv::CascadeClassifier& classifier, cv::Mat& view,
                       detection::Detections& detections);
    bool fail(CompareNotice notice, const std::string& message);

    CompareSnapshot m_snapshot;
    const CompareState& m_state;
    CompareSink& m_sink;
    detection::FrameSourceFactory m_openSource;
    RunWait m_wait;
    StopRequested m_stopRequested;

    std::unique_ptr<detection::FrameFeed> m_feed;
    bool m_ended = false;
    cv::Mat m_frame;
    detection::ViewImages m_view; // view A and the grey image both cascades detect on
    cv::Mat m_viewB;
    detection::Detections m_detectionsA;
    detection::Detections m_detectionsB;
};

} // namespace pelvane

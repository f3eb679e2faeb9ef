#pragma once
// One compare run of Pelvane: the detection run of every detecting program, with Pelvane's
// work on each frame: cascade A and cascade B each detect on their own 320 x 240 view with
// their own scale factor and neighbours; each view is marked by its own cascade only, and both
// views and both counts go to the sink. The runs go side by side on the compare controller's
// CompareRuns; tests drive one step by step.
#include "comparer/core/CompareState.h"
#include "detection/Detection.h"
#include "detection/DetectionRun.h"
#include "detection/ProgramRun.h"
#include "detection/RunSet.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pelvane {

// What Start hands the run: the source text and the two classifiers the controller loaded.
struct CompareSnapshot {
    QString source;
    std::unique_ptr<cv::CascadeClassifier> cascadeA;
    std::unique_ptr<cv::CascadeClassifier> cascadeB;
};

// SourceDoesNotOpen (the run goes on trying until Stop), StillUnreadable and OpenCvError (the
// run ends).
using CompareNotice = detection::RunEvent;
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

class CompareRun : public detection::SnapshotRun<CompareSnapshot, CompareState, CompareSink> {
public:
    using SnapshotRun::SnapshotRun;

private:
    bool beginWork(detection::DetectionRun& run) override;
    bool workOn(cv::Mat& frame, detection::DetectionRun& run) override;

    bool detectAndMark(Cascade which, cv::CascadeClassifier& classifier, cv::Mat& view,
                       detection::Detections& detections);

    cv::Mat m_viewB;
    detection::Detections m_detectionsA;
    detection::Detections m_detectionsB;
};

// Pelvane's runs: each Start one more beside those running, all reading the controller's one
// state.
using CompareRuns = detection::RunSet<CompareRun>;

} // namespace pelvane

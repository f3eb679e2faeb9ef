#pragma once
// One analysis run of Oskarda, in plain C++: open the source and the cascade, then frame by
// frame scale the frame into the views, caption it, detect and mark, record, and hand the
// views on. The thread and the window live elsewhere; tests drive it step by step.
#include "analyzer/core/Recorder.h"
#include "analyzer/core/RunState.h"
#include "detection/DetectionRules.h"
#include "detection/FrameFeed.h"
#include "detection/FrameSource.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace oskarda {

// Why a run ended on its own.
enum class RunFailure {
    CascadeDoesNotLoad, // at the first detection call, when the cascade did not load
    StillUnreadable,
    OpenCvError,
};

// The texts the operator is shown, each for 2000 ms.
QString failureText(RunFailure failure);
QString sourceDoesNotOpenText();

// Where the run's results go. Called on the run's thread; never waits for a window.
class RunSink {
public:
    virtual ~RunSink() = default;
    // The finished view image (BGRA, 320 x 240 or 640 x 480). Valid only during the call.
    virtual void showView(View view, const cv::Mat& bgra) = 0;
    // The detections of one view and frame, before they are marked. Valid only during the call.
    virtual void detectionsFound(View, const detection::Detections&) {}
    // The run ends after this.
    virtual void runFailed(RunFailure failure, const QString& openCvMessage) = 0;
    // The capture did not open and no still was loaded; the run keeps trying until Stop.
    virtual void sourceDidNotOpen() = 0;
    // A recording did not open; the run does not try again while the switch stays on.
    virtual void recordingFailed(View view, const QString& recordFolder) = 0;
    virtual void recordingOpened(View, const QString& /*path*/) {}
    virtual void recordingClosed(View, const QString& /*path*/) {}
};

// The run's one pause is the back-off after a failed read. Frames follow each other without a
// pause: the window paints on its own thread.
using detection::RunWait;

class AnalysisRun {
public:
    static constexpr std::chrono::milliseconds kReadBackOff = detection::FrameFeed::kReadBackOff;

    AnalysisRun(RunState& state, RunSink& sink, detection::FrameSourceFactory openSource, RunWait wait);
    ~AnalysisRun();

    // Run start: takes the source and cascade texts, opens the source and loads the cascade.
    // A cascade that does not load ends the run only when a view asks for detection. False
    // when Stop came while the source was opening: the run has ended then.
    bool start();
    // One pass of the frame loop (one read attempt). False when the run has ended.
    bool step();
    // Run end: closes every recording and releases the source. Safe to call more than once.
    void finish();
    // start, steps until the end, finish.
    void run();

    int recordingFrameRate() const { return m_recordingFps; }
    const QString& cascadePath() const { return m_cascadePath; }

private:
    struct ViewWork {
        View view;
        cv::Size size;
        detection::CaptionLayout layout;
        detection::ViewImages images;
        cv::Mat forRecording;
        std::unique_ptr<detection::Recording> recording;
        bool recordingRefused = false;
    };

    bool processView(ViewWork& work, const cv::Mat& frame);
    void followRecordingSwitch(ViewWork& work);
    bool fail(RunFailure failure, const std::string& message);

    RunState& m_state;
    RunSink& m_sink;
    detection::FrameSourceFactory m_openSource;
    RunWait m_wait;

    QString m_cascadePath;
    detection::Source m_source;
    std::unique_ptr<detection::FrameFeed> m_feed;
    cv::CascadeClassifier m_classifier;
    detection::CascadeLoad m_cascadeLoad;
    int m_recordingFps = 30;
    bool m_ended = false;
    cv::Mat m_frame;
    detection::Detections m_detections;
    ViewWork m_small;
    ViewWork m_large;
};

} // namespace oskarda

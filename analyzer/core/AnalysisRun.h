#pragma once
// One analysis run of Oskarda: the detection run of every detecting program, with Oskarda's
// work on each frame: scale the frame into the views, caption it, detect and mark, record,
// and hand the views on. The thread and the window live elsewhere; tests drive it step by step.
#include "analyzer/core/Recorder.h"
#include "analyzer/core/RunState.h"
#include "detection/Detection.h"
#include "detection/DetectionRun.h"
#include "detection/FrameSource.h"
#include "detection/Marking.h"
#include "detection/ProgramRun.h"
#include "detection/SourceRule.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace oskarda {

// Why a run ended on its own: CascadeDoesNotLoad (at the first detection call, when the
// cascade did not load), StillUnreadable or OpenCvError.
using RunFailure = detection::RunEvent;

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

// What a run takes at Start: the source and the cascade as the window's boxes said then.
// Captions and recordings name this cascade, whatever the box says later.
struct RunTexts {
    QString source;
    QString cascade;
};

// The run's one pause is the back-off after a failed read. Frames follow each other without a
// pause: the window paints on its own thread.
//
// Run start (start(), run()) takes the source and cascade texts, opens the source and loads the
// cascade; a cascade that does not load ends the run only when a view asks for detection. Run
// end (finish(), run()) closes every recording and releases the source.
class AnalysisRun : public detection::ProgramRun {
public:
    // The texts are Start's; the stop question is the waits' (Stop on the run's worker).
    AnalysisRun(RunTexts texts, RunState& state, RunSink& sink, detection::FrameSourceFactory openSource,
                detection::RunWaits& waits);

    int recordingFrameRate() const { return m_recordingFps; }
    const QString& cascadePath() const { return m_texts.cascade; }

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

    detection::Source takeSource() override;
    // detection::FrameWork
    bool beginWork(detection::DetectionRun& run) override;
    bool workOn(cv::Mat& frame, detection::DetectionRun& run) override;
    void report(detection::RunEvent event, const std::string& message) override;
    void finishWork() override;

    bool processView(ViewWork& work, const cv::Mat& frame);
    void followRecordingSwitch(ViewWork& work);
    void closeRecording(ViewWork& work);
    bool fail(RunFailure failure, const std::string& message) { return m_run.end(failure, message); }

    RunTexts m_texts;
    RunState& m_state;
    RunSink& m_sink;

    cv::CascadeClassifier m_classifier;
    detection::CascadeLoad m_cascadeLoad;
    int m_recordingFps = 30;
    detection::Detections m_detections;
    ViewWork m_small;
    ViewWork m_large;
};

} // namespace oskarda

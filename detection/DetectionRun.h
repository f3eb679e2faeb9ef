#pragma once
// The one run of every detecting program. It opens the source through the frame feed, steps
// frame by frame, asks the stop question, backs off, ends or reconnects when no frame comes,
// and keeps the bookkeeping of how the run ended. What a program does with a frame is its
// FrameWork; what it does when no frame comes is its RunPolicy; its waits and its stop question
// are its RunWaits. The thread lives elsewhere (a SingleRunController, a RunSet, a camera's
// worker); tests drive a run step by step.
#include "detection/Detection.h"
#include "detection/FrameFeed.h"
#include "detection/FrameSource.h"
#include "detection/LiveFeed.h"
#include "detection/RunWaits.h"
#include "detection/SourceRule.h"

#include <QString>

#include <chrono>
#include <memory>
#include <string>

namespace detection {

// What a run tells its work along the way and at its end.
enum class RunEvent {
    SourceDoesNotOpen,  // it did not open and no still waits; the run goes on as its policy says
    NoSignal,           // a live source does not open or has stopped delivering; it is tried again
    StillUnreadable,    // the ".png" still could not be read; the run ends
    CascadeDoesNotLoad, // the run ends
    OpenCvError,        // the run ends
    SourceEnded,        // nothing more will come; the run ends
    Stopped,            // Stop came; the run ends
};

// The operator's text of an event: "No can do! Source does not open.", "No can do! Still
// image cannot be read.", "No can do! Cascade does not load.", "No can do! <program> stopped
// on an OpenCV error."; empty for the events that have none.
QString runEventText(RunEvent event, const QString& program);
// Whether the operator is told of the event (it has a text).
bool isNotice(RunEvent event);

struct RunPolicy {
    enum class WhenNoFrame {
        BackOff,   // wait kReadBackOff and read again, until Stop (a file's end, a dead camera)
        End,       // the source has ended: so has the run
        Reconnect, // a live source: its newest frame, and opened again when it drops (LiveFeed);
                   // a regular file plays every frame and ends at its end
    };
    WhenNoFrame whenNoFrame = WhenNoFrame::BackOff;
    // Stop is asked before every read; false: only once the read is back, by the work (a frame
    // read after Stop is not shown).
    bool stopBeforeRead = true;
    // With Reconnect: the pauses and limits of the live feed (which waits with the run's waits).
    ReconnectPolicy reconnect;
};

class DetectionRun;

// A program's work on the frames of a run. Every call comes on the run's thread.
class FrameWork {
public:
    virtual ~FrameWork() = default;
    // Once the source is open (or did not open), before the first frame: cascades, recordings.
    // False ends the run (after run.end()).
    virtual bool beginWork(DetectionRun& /*run*/) { return true; }
    // One frame as read; the work may change it. False when the run has ended (run.end(),
    // or the stop question asked between views, slots or waits).
    virtual bool workOn(cv::Mat& frame, DetectionRun& run) = 0;
    // No frame this time; a live source is still awaited: the work may follow changed settings.
    virtual void idle(DetectionRun& /*run*/) {}
    // What happened; the message is OpenCV's (or the library's) own, for the debug log.
    virtual void report(RunEvent event, const std::string& message) = 0;
    // Run end: closes what beginWork() opened. Called once, whatever ended the run.
    virtual void finishWork() {}
};

class DetectionRun {
public:
    static constexpr std::chrono::milliseconds kReadBackOff = FrameFeed::kReadBackOff;

    // Every wait of the run, its work's and its live feed's, and its stop question are `waits`,
    // which outlives the run.
    DetectionRun(FrameWork& work, RunPolicy policy, FrameSourceFactory openSource, RunWaits& waits);
    ~DetectionRun();
    DetectionRun(const DetectionRun&) = delete;
    DetectionRun& operator=(const DetectionRun&) = delete;

    // Opens the source (a stream may take up to its open time-out) and begins the work. False
    // when the run has ended: Stop came during the open, or the work could not begin.
    bool start(const Source& source);
    // One read attempt and, when a frame came, the work on it. False when the run has ended.
    bool step();
    // Run end: the work's finish, then the source is released. Safe to call more than once.
    void finish();
    // start, steps until the end, finish. Whatever escapes the work (an OpenCV exception)
    // ends the run as an OpenCV error: the thread never ends on an exception.
    void run(const Source& source);

    // For the work.
    // The stop question: false (the run has ended, Stopped reported) when Stop came.
    bool stillRunning();
    // A pause that Stop cuts short (false); a wake ends it early (true).
    bool wait(std::chrono::milliseconds duration) { return m_waits.sleepFor(duration); }
    // Ends the run and reports why; false, so that a work can `return run.end(...)`.
    bool end(RunEvent event, const std::string& message = {});
    bool ended() const { return m_ended; }
    // The source's own frame rate (0 when it has none or never opened), for recordings.
    double framesPerSecond() const;
    // With Reconnect: the live stream's frames dropped unseen before the frame just given.
    long long droppedBeforeFrame() const;

private:
    bool noFrame();

    FrameWork& m_work;
    RunPolicy m_policy;
    FrameSourceFactory m_openSource;
    RunWaits& m_waits;

    std::unique_ptr<FrameFeed> m_feed; // BackOff and End
    std::unique_ptr<LiveFeed> m_live;  // Reconnect
    bool m_started = false;
    bool m_ended = false;
    bool m_finished = false;
    cv::Mat m_frame;
};

} // namespace detection

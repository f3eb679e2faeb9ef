#pragma once
// A program's run as one object: its work on the frames and the detection run that drives it.
// The program's run class says what it opens and what it does with a frame; start, step, run
// and finish are the same for every one of them.
#include "detection/Detection.h"
#include "detection/SourceRule.h"
#include "detection/DetectionRun.h"
#include "detection/FrameSource.h"
#include "detection/RunWaits.h"

#include <QString>

#include <chrono>
#include <string>
#include <utility>

namespace detection {

// The run's end (run(), or finish() once a test has driven it step by step) finishes the work.
// Destruction does not: by then the program's run and its members are gone.
class ProgramRun : protected FrameWork {
public:
    static constexpr std::chrono::milliseconds kReadBackOff = DetectionRun::kReadBackOff;

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Run start: takes what the run opens, opens it and begins the work. False when the run
    // has ended (Stop came while the source was opening, or the work could not begin).
    bool start() { return m_run.start(takeSource()); }
    // One pass of the frame loop (one read attempt). False when the run has ended.
    bool step() { return m_run.step(); }
    // Run end: the work's finish, then the source is released. Safe to call more than once.
    void finish() { m_run.finish(); }
    // start, steps until the end, finish.
    void run() { m_run.run(takeSource()); }

protected:
    ProgramRun(RunPolicy policy, FrameSourceFactory openSource, RunWaits& waits)
        : m_run(*this, std::move(policy), std::move(openSource), waits)
    {
    }
    ~ProgramRun() override = default;

    // Asked once, as the run starts: the source it opens. A run takes its other texts here too,
    // so that it works on what Start saw.
    virtual Source takeSource() = 0;

    DetectionRun m_run;
};

// A run on what Start took (the source text, the classifiers loaded and checked at Start),
// reading the program's state, detecting on a 320 x 240 view of each frame and telling the
// operator its notices through the sink's notice(event, message): Pelvane's and Confidence's
// runs, which go side by side on a RunSet.
template <class SnapshotType, class StateType, class SinkType>
class SnapshotRun : public ProgramRun {
public:
    using Snapshot = SnapshotType;
    using State = StateType;
    using Sink = SinkType;
    static inline const cv::Size kViewSize{320, 240};

    SnapshotRun(Snapshot snapshot, const State& state, Sink& sink, FrameSourceFactory openSource, RunWaits& waits)
        : ProgramRun({}, std::move(openSource), waits), m_snapshot(std::move(snapshot)), m_state(state), m_sink(sink)
    {
    }

protected:
    Source takeSource() override { return parseSource(m_snapshot.source); }
    void report(RunEvent event, const std::string& message) override
    {
        if (isNotice(event))
            m_sink.notice(event, QString::fromStdString(message));
    }
    // The frame as the view (four channels, 320 x 240) and its grey image; false when OpenCV
    // refused it (the run has ended).
    bool makeView(const cv::Mat& frame)
    {
        if (const Outcome made = detection::makeView(frame, kViewSize, m_view); !made)
            return m_run.end(RunEvent::OpenCvError, made.message);
        return true;
    }

    Snapshot m_snapshot;
    const State& m_state;
    Sink& m_sink;
    ViewImages m_view;
};

} // namespace detection

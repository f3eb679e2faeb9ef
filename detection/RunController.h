#pragma once
// Starts, stops and joins a program's runs one at a time on a platform::Worker, for the
// programs whose second run would share what only one may use (a camera, the views, the
// charts). The program's running flag is the run's stop question; the worker's stop token
// cuts its waits short.
#include "detection/DetectionRun.h"
#include "platform/Worker.h"

#include <atomic>
#include <memory>

namespace detection {

// A run's waits and stop question on a worker: Stop cuts the waits short.
RunWait waitsOf(const platform::StopToken& stop);
StopRequested stopQuestionOf(const platform::StopToken& stop);

class RunController {
public:
    // `running` is the program's flag: set for a run, cleared by Stop.
    explicit RunController(std::atomic<bool>& running);
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Waits for a stopped run that is still finishing its frame, with events flowing, so that
    // two runs never overlap and nothing of the last reaches what the next one resets. False
    // when the wait must not be followed by a start: Stop was pressed during it (that Stop
    // cancels the Start that waited), a start was asked for during it, or the owner shut down.
    bool finishLast();
    // finishLast(), then sets the running flag and starts `work`; `finished` runs on the
    // owner's thread once it returned. False, and nothing started, when finishLast() said so.
    bool start(platform::Worker::Work work, platform::Worker::Finished finished = {});
    // Clears the running flag and cuts the run's waits short; never waits. During a Start's
    // wait for the last run it cancels that Start.
    void stop();
    // Stop, then wait for the run with events flowing (closing the window). No run starts
    // after it.
    void shutdown();
    // Ends the run's current wait without stopping it (a frame advance).
    void wake() { m_worker.wake(); }

    // A run has started and not yet returned.
    bool workerActive() const { return m_worker.running(); }
    // No thread left to join and no notice left to deliver.
    bool idle() const { return m_worker.idle(); }

private:
    std::atomic<bool>& m_running;
    platform::Worker m_worker;
    bool m_starting = false;  // inside finishLast()'s wait
    bool m_cancelled = false; // Stop came during that wait
    bool m_shutDown = false;
};

// A program's runs side by side: each Start runs one more on a platform::WorkerSet, on the
// snapshot Start took (the source, the loaded classifiers), all reading the program's one
// state and handing their results to its one sink. Stop and closing reach every one. `Run`
// names its State, Snapshot and Sink and is made from (snapshot, state, sink, frame sources,
// waits, stop question).
template <class Run>
class RunSet {
public:
    using State = typename Run::State;
    using Snapshot = typename Run::Snapshot;
    using Sink = typename Run::Sink;

    explicit RunSet(Sink& sink) : m_sink(sink) {}
    RunSet(const RunSet&) = delete;
    RunSet& operator=(const RunSet&) = delete;

    // What the runs read; only the window writes it.
    State& state() { return m_state; }
    const State& state() const { return m_state; }
    // Tests hand the runs fake sources before Start.
    void setFrameSourceFactory(FrameSourceFactory openSource) { m_openSource = std::move(openSource); }

    // One more run beside those running. False after close().
    bool start(Snapshot snapshot)
    {
        auto taken = std::make_shared<Snapshot>(std::move(snapshot));
        return m_workers.start([this, taken, openSource = m_openSource](const platform::StopToken& stop) {
            Run run(std::move(*taken), m_state, m_sink, openSource, waitsOf(stop), stopQuestionOf(stop));
            run.run();
        });
    }
    // Every run ends at its next stop question, a running wait cut short; never waits.
    void stopAll() { m_workers.requestStopAll(); }
    // Stops every run and waits for them with events flowing; no run starts after it.
    void close() { m_workers.close(); }
    // Runs started and not yet returned.
    int running() const { return m_workers.running(); }

private:
    State m_state;
    Sink& m_sink;
    FrameSourceFactory m_openSource = openCaptureFrameSource;
    platform::WorkerSet m_workers; // last: joined before the state goes
};

} // namespace detection

#pragma once
// A program's runs side by side: each Start runs one more on a platform::WorkerSet, on the
// snapshot Start took (the source, the loaded classifiers), all reading the program's one
// state and handing their results to its one sink. Stop and closing reach every one. `Run`
// names its State, Snapshot and Sink and is made from (snapshot, state, sink, frame sources,
// waits); each run waits on its own worker's stop token.
#include "detection/FrameSource.h"
#include "detection/RunWaits.h"
#include "platform/Worker.h"

#include <memory>
#include <utility>

namespace detection {

template <class Run>
class RunSet {
public:
    using State = typename Run::State;
    using Snapshot = typename Run::Snapshot;
    using Sink = typename Run::Sink;

    explicit RunSet(Sink& sink) : m_sink(sink) {}
    RunSet(const RunSet&) = delete;
    RunSet& operator=(const RunSet&) = delete;

    // What the runs read; written on the owner's thread, between and during runs.
    State& state() { return m_state; }
    const State& state() const { return m_state; }
    // Tests hand the runs fake sources before Start.
    void setFrameSourceFactory(FrameSourceFactory openSource) { m_openSource = std::move(openSource); }

    // One more run beside those running. False after close().
    bool start(Snapshot snapshot)
    {
        auto taken = std::make_shared<Snapshot>(std::move(snapshot));
        return m_workers.start([this, taken, openSource = m_openSource](const platform::StopToken& stop) {
            RunWaits waits(stop);
            Run run(std::move(*taken), m_state, m_sink, openSource, waits);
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

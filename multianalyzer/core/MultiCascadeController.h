#pragma once
// Nimbrel's runs, one at a time, and what they work on that outlives them: the live settings
// the window writes, the slot statistics, the runs' own load measurement and the strip charts
// (the window's, reached as ValueCharts). The window keeps only what it shows.
#include "detection/SingleRunController.h"
#include "detection/StartOutcome.h"
#include "multianalyzer/core/LiveSettings.h"
#include "multianalyzer/core/MultiCascadeRun.h"
#include "multianalyzer/core/RunTexts.h"
#include "multianalyzer/core/SlotStats.h"
#include "multianalyzer/core/SystemLoadMeasurement.h"

#include <array>
#include <functional>

namespace nimbrel {

class ValueChart;

// What a run does on the worker's thread with the texts Start took. The program runs the
// multi-cascade run; tests give their own.
using RunWork = std::function<void(const RunTexts&, const platform::StopToken&)>;

class MultiCascadeController {
public:
    // The window's part of Start, on its thread once the last run has finished: the texts of
    // its boxes as they are now (it may ready what it shows on the way).
    using TakeTexts = std::function<RunTexts()>;

    // The runs hand their frames, overlay lines and notices to `sink`, which never waits.
    explicit MultiCascadeController(RunSink& sink);
    ~MultiCascadeController();
    MultiCascadeController(const MultiCascadeController&) = delete;
    MultiCascadeController& operator=(const MultiCascadeController&) = delete;

    LiveSettings& liveSettings() { return m_settings; }
    SlotStatsTable& slotStats() { return m_stats; }
    // The runs' processor and memory load, kept from run to run.
    SystemLoadMeasurement& runLoad() { return m_runLoad; }
    RunSink& sink() { return m_sink; }
    // The strip charts the runs plot into; they outlive every run. A null chart is skipped.
    void setCharts(const std::array<ValueChart*, kSlotCount>& charts) { m_charts = charts; }
    const std::array<ValueChart*, kSlotCount>& charts() const { return m_charts; }
    void setRunWork(RunWork work) { m_work = std::move(work); }

    // Start. Refuses "No can do! Nimbrel is already running." while a run is going: two would
    // share the charts, the statistics and the recorder. A run that Stop ended may still be
    // finishing its frame: it is waited for with events flowing, so that nothing of it reaches
    // the charts after they are reset; not started, and nothing said, when Stop was pressed
    // meanwhile (it cancels this Start), Start was pressed again, or the window is closing.
    // Then the frame counter and the frame advance start again from nothing, `takeTexts` gives
    // the texts, the running flag is set and the run work starts on them; `ended` runs on the
    // window's thread once the run returned.
    detection::StartOutcome start(const TakeTexts& takeTexts, platform::Worker::Finished ended);
    // Clears the running flag and cuts the run's waits short (a frame-by-frame wait too).
    void stop() { m_controller.stop(); }
    // Stop, and wait for the run with events flowing; no run starts after it.
    void shutdown() { m_controller.shutdown(); }
    // Ends the run's frame-by-frame wait without stopping the run.
    void wake() { m_controller.wake(); }

    // A run is going while its worker is alive (the run never clears the running flag).
    bool runGoing() const { return m_controller.workerActive(); }
    // No thread left to join and no notice left to deliver.
    bool workerIdle() const { return m_controller.idle(); }

private:
    LiveSettings m_settings;
    SlotStatsTable m_stats;
    SystemLoadMeasurement m_runLoad;
    std::array<ValueChart*, kSlotCount> m_charts{};
    RunSink& m_sink;
    RunWork m_work;
    detection::SingleRunController m_controller; // last: the run ends before what it uses goes
};

// The program's run work: a multi-cascade run on the controller's live settings, statistics,
// charts and load, handing its results to the controller's sink. Its frame-by-frame wait is
// the worker's, which Stop cuts short and a frame advance wakes.
RunWork multiCascadeWork(MultiCascadeController& runs, detection::FrameSourceFactory openSource,
                         RecorderFactory openRecorder);

} // namespace nimbrel

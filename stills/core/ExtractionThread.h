#pragma once
// One extraction worker: a std::thread that opens the source and runs a StillExtractor on
// it, with a stop token of its own.
#include "stills/core/StillExtractor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace stills {

class ExtractionThread {
public:
    // Starts at once and opens the source on the worker thread (a stream may take up to its
    // open time-out). The sink must outlive the thread (join or destroy this object first).
    ExtractionThread(ExtractionSettings settings, detection::FrameSourceFactory openSource, ExtractionSink& sink);
    // Stops and joins.
    ~ExtractionThread();
    ExtractionThread(const ExtractionThread&) = delete;
    ExtractionThread& operator=(const ExtractionThread&) = delete;

    // The run ends after the still it is writing, or at once when it is skipping frames.
    void requestStop() { m_stop.request_stop(); }
    // True once the sink has been told how the run ended; join() then returns at once.
    bool finished() const { return m_finished.load(); }
    void join();

private:
    void run(ExtractionSettings settings, detection::FrameSourceFactory openSource, ExtractionSink& sink);

    std::stop_source m_stop;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace stills

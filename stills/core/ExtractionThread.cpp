/*
 * Runs one extraction on a std::thread that this object owns. The constructor starts the thread at
 * once. The destructor requests a stop and joins, so the worker never outlives the object or the
 * sink it was given. The finished flag is set only after the sink has heard how the run ended and
 * the source is gone.
 */
#include "stills/core/ExtractionThread.h"

#include <exception>

namespace stills {

ExtractionThread::ExtractionThread(ExtractionSettings settings, detection::FrameSourceFactory openSource,
                                   ExtractionSink& sink)
{
    // The thread gets this object, so the stop source must already exist; it is declared before
    // m_thread and is built before the constructor body runs.
    m_thread = std::thread(&ExtractionThread::run, this, std::move(settings), std::move(openSource),
                           std::ref(sink));
}

ExtractionThread::~ExtractionThread()
{
    // The stop comes before the join, because a run over a source that never ends would otherwise
    // block the join forever.
    requestStop();
    join();
}

void ExtractionThread::join()
{
    // The joinable check lets an explicit join() and the destructor's join both run without error.
    if (m_thread.joinable())
        m_thread.join();
}

void ExtractionThread::run(ExtractionSettings settings, detection::FrameSourceFactory openSource,
                           ExtractionSink& sink)
{
    std::unique_ptr<detection::FrameSource> source;
    QString openError;
    try {
        // The suite's source rule; a ".png" goes through the capture like a video.
        source = openSource(detection::parseSource(settings.source));
    } catch (const std::exception& e) {
        openError = QString::fromLocal8Bit(e.what());
    }
    // Both branches end with exactly one runEnded call: StillExtractor::run makes its own, and the
    // else branch makes it here.
    if (source) {
        StillExtractor(std::move(settings), *source, sink, m_stop.get_token()).run();
    } else {
        ExtractionOutcome outcome;
        outcome.end = openError.isEmpty() ? ExtractionOutcome::End::EndOfInput : ExtractionOutcome::End::LibraryError;
        outcome.detail = openError;
        sink.runEnded(outcome);
    }
    // The capture is released before the run counts as finished.
    source.reset();
    // The flag is set last, so a true finished() also means the capture has been released.
    m_finished = true;
}

} // namespace stills

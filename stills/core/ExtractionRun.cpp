/*
 * Opens the source from the settings and runs a StillExtractor on it inside the caller's thread.
 * If no source can be made, it builds the outcome here, so the sink hears of the end exactly once
 * either way.
 */
#include "stills/core/ExtractionRun.h"

#include <exception>
#include <memory>

namespace stills {

ExtractionOutcome runExtraction(ExtractionSettings settings, const detection::FrameSourceFactory& openSource,
                                ExtractionSink& sink, std::stop_token stop)
{
    std::unique_ptr<detection::FrameSource> source;
    QString openError;
    try {
        // The suite's source rule; a ".png" goes through the capture like a video.
        source = openSource(detection::parseSource(settings.source));
    } catch (const std::exception& e) {
        openError = QString::fromLocal8Bit(e.what());
    }
    if (source)
        return StillExtractor(std::move(settings), *source, sink, std::move(stop)).run();

    ExtractionOutcome outcome;
    // A factory that throws gives LibraryError carrying the exception text; a factory that returns
    // null without throwing counts as input that has ended.
    outcome.end = openError.isEmpty() ? ExtractionOutcome::End::EndOfInput : ExtractionOutcome::End::LibraryError;
    outcome.detail = openError;
    sink.runEnded(outcome);
    return outcome;
}

} // namespace stills

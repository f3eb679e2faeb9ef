#pragma once
// One extraction run, as the work of a platform::Worker: opens the source on the calling
// thread and runs a StillExtractor on it until the stop token is set or the input ends.
#include "stills/core/StillExtractor.h"

#include <stop_token>

namespace stills {

// Opening a stream may take up to its open time-out. The sink hears of every still and,
// exactly once, how the run ended (a source that cannot be made included); the capture is
// released before this returns the same outcome.
ExtractionOutcome runExtraction(ExtractionSettings settings, const detection::FrameSourceFactory& openSource,
                                ExtractionSink& sink, std::stop_token stop);

} // namespace stills

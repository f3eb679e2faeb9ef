/*
 * Checks Start's two texts and loads the cascade before any state changes, then hands the loaded
 * classifier to one more run. The destructor closes the run set, so no run outlives the
 * controller.
 */
#include "confidence/core/ConfidenceController.h"

namespace confidence {

ConfidenceController::ConfidenceController(ConfidenceSink& sink) : m_runs(sink) {}

ConfidenceController::~ConfidenceController() { m_runs.close(); }

detection::StartOutcome ConfidenceController::start(const ConfidenceTexts& texts, double scaleFactor)
{
    using detection::StartOutcome;
    // The source is checked first, so when both texts are empty the refusal names the source.
    if (texts.source.isEmpty())
        return StartOutcome::refused(QStringLiteral("No can do! No source specified."));
    if (texts.cascade.isEmpty())
        return StartOutcome::refused(QStringLiteral("No can do! No cascade specified."));

    // A cascade that does not load is refused here, before anything changes.
    ConfidenceSnapshot snapshot;
    snapshot.source = texts.source;
    snapshot.cascade = std::make_unique<cv::CascadeClassifier>();
    // The load runs on the caller's thread. On failure, the refusal carries a detail built from
    // the path and the loader's message.
    const detection::CascadeLoad load = detection::loadCascade(*snapshot.cascade, texts.cascade);
    if (!load.loaded())
        return StartOutcome::refused(QStringLiteral("No can do! Cascade does not load."),
                                     detection::cascadeLoadDetail(texts.cascade, load.message));

    // The scale is written only after every refusal has passed. It is still written when the run
    // set then declines to start.
    state().scaleFactor = scaleFactor;
    // After close() the run set declines, and notStarted carries no refusal text.
    if (!m_runs.start(std::move(snapshot)))
        return StartOutcome::notStarted();
    return StartOutcome::runStarted();
}

} // namespace confidence

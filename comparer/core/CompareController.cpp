#include "comparer/core/CompareController.h"

#include "comparer/core/SliderRules.h"

namespace pelvane {

namespace {

// The cascade loaded for a run; null when it does not load, with the reason in `detail`.
std::unique_ptr<cv::CascadeClassifier> loadForStart(const QString& path, QString& detail)
{
    auto classifier = std::make_unique<cv::CascadeClassifier>();
    const detection::CascadeLoad load = detection::loadCascade(*classifier, path);
    if (load.loaded())
        return classifier;
    detail = detection::cascadeLoadDetail(path, load.message);
    return nullptr;
}

} // namespace

CompareController::CompareController(CompareSink& sink) : m_runs(sink) {}

CompareController::~CompareController() { m_runs.close(); }

detection::StartOutcome CompareController::start(const CompareTexts& texts)
{
    using detection::StartOutcome;
    if (texts.source.isEmpty())
        return StartOutcome::refused(QStringLiteral("No can do! No source specified."));
    if (texts.cascadeA.isEmpty())
        return StartOutcome::refused(QStringLiteral("No can do! No cascade A specified."));
    if (texts.cascadeB.isEmpty())
        return StartOutcome::refused(QStringLiteral("No can do! No cascade B specified."));

    // A cascade that does not load is refused here, before anything changes.
    CompareSnapshot snapshot;
    snapshot.source = texts.source;
    QString detail;
    snapshot.cascadeA = loadForStart(texts.cascadeA, detail);
    if (!snapshot.cascadeA)
        return StartOutcome::refused(QStringLiteral("No can do! Cascade A does not load."), detail);
    snapshot.cascadeB = loadForStart(texts.cascadeB, detail);
    if (!snapshot.cascadeB)
        return StartOutcome::refused(QStringLiteral("No can do! Cascade B does not load."), detail);

    // Both cascades at scale 1.10 and 3 neighbours from the run's first frame on.
    const double scale = sliderReading(SliderKind::Scale, kStartScalePosition).value;
    const int neighbours = static_cast<int>(sliderReading(SliderKind::Neighbours, kStartNeighboursPosition).value);
    for (CascadeSettings* settings : {&state().a, &state().b}) {
        settings->scaleFactor = scale;
        settings->minNeighbours = neighbours;
    }

    if (!m_runs.start(std::move(snapshot)))
        return StartOutcome::notStarted();
    return StartOutcome::runStarted();
}

} // namespace pelvane

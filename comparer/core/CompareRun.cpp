#include "comparer/core/CompareRun.h"

#include "detection/Marking.h"

namespace pelvane {

QString noticeText(CompareNotice notice) { return detection::runEventText(notice, QStringLiteral("Compare")); }

bool CompareRun::beginWork(detection::DetectionRun& run)
{
    // Start refuses cascades that do not load; a run without both has nothing to compare.
    if (!m_snapshot.cascadeA || !m_snapshot.cascadeB)
        return run.end(detection::RunEvent::OpenCvError, "no classifier");
    return true;
}

bool CompareRun::workOn(cv::Mat& frame, detection::DetectionRun&)
{
    // View A at 320 x 240 with four channels (the grey image both cascades detect on beside it);
    // view B a copy of it before any mark.
    if (!makeView(frame))
        return false;
    m_view.image.copyTo(m_viewB);

    // Each cascade with its own values, read now, marks into its own view.
    if (!detectAndMark(Cascade::A, *m_snapshot.cascadeA, m_view.image, m_detectionsA) ||
        !detectAndMark(Cascade::B, *m_snapshot.cascadeB, m_viewB, m_detectionsB))
        return false;

    // Both views, then both counts.
    m_sink.showFrame({m_view.image, m_viewB, m_detectionsA, m_detectionsB});
    return true;
}

bool CompareRun::detectAndMark(Cascade which, cv::CascadeClassifier& classifier, cv::Mat& view,
                               detection::Detections& detections)
{
    const CascadeSettings& settings = m_state.settings(which);
    const detection::Outcome found = detection::detectObjects(
        classifier, m_view.grey, settings.scaleFactor.load(), settings.minNeighbours.load(), detections);
    if (!found)
        return m_run.end(detection::RunEvent::OpenCvError, found.message);
    for (std::size_t i = 0; i < detections.size(); ++i) {
        // The colour is asked per detection, so a change shows from the next mark on.
        const detection::Outcome marked =
            detection::drawDetectionMarks(view, detections.rectangles[i], detections.levelWeights[i],
                                          detection::rectangleColour(m_state.white.load()), detection::DotStyle::Inside);
        if (!marked)
            return m_run.end(detection::RunEvent::OpenCvError, marked.message);
    }
    return true;
}

} // namespace pelvane

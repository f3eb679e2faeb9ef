#include "confidence/core/ConfidenceRun.h"

#include "detection/Marking.h"

#include <algorithm>

namespace confidence {

QString noticeText(ConfidenceNotice notice) { return detection::runEventText(notice, QStringLiteral("Confidence")); }

std::chrono::milliseconds speedDelay(int speed)
{
    return std::chrono::milliseconds(501 - 25 * std::clamp(speed, 1, 20));
}

bool ConfidenceRun::beginWork(detection::DetectionRun& run)
{
    // Start refuses a cascade that does not load; without one there is nothing to chart.
    if (!m_snapshot.cascade)
        return run.end(detection::RunEvent::OpenCvError, "no classifier");
    return true;
}

bool ConfidenceRun::workOn(cv::Mat& frame, detection::DetectionRun& run)
{
    // This run's own view, and the detection on its grey image.
    if (!makeView(frame))
        return false;
    const detection::Outcome found = detection::detectObjects(
        *m_snapshot.cascade, m_view.grey, m_state.scaleFactor.load(), m_state.minNeighbours.load(), m_detections);
    if (!found)
        return run.end(detection::RunEvent::OpenCvError, found.message);
    m_sink.detectionsFound(m_detections);

    // Per detection its marks, then its chart point.
    for (std::size_t i = 0; i < m_detections.size(); ++i) {
        const detection::Outcome marked = detection::drawDetectionMarks(
            m_view.image, m_detections.rectangles[i], m_detections.levelWeights[i],
            detection::rectangleColour(m_state.white.load()), detection::DotStyle::Corner);
        if (!marked)
            return run.end(detection::RunEvent::OpenCvError, marked.message);
        m_sink.addChartPoint(m_detections.levelWeights[i]);
    }

    // The view, then the speed delay, which Stop cuts short.
    m_sink.showView(m_view.image);
    if (!run.wait(speedDelay(m_state.speed.load())))
        return run.end(detection::RunEvent::Stopped);
    return true;
}

} // namespace confidence

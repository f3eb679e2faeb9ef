#include "confidence/core/ConfidenceRun.h"

#include <algorithm>

namespace confidence {

QString noticeText(ConfidenceNotice notice)
{
    switch (notice) {
    case ConfidenceNotice::SourceDoesNotOpen:
        return QStringLiteral("No can do! Source does not open.");
    case ConfidenceNotice::StillUnreadable:
        return QStringLiteral("No can do! Still image cannot be read.");
    case ConfidenceNotice::OpenCvError:
        break;
    }
    return QStringLiteral("No can do! Confidence stopped on an OpenCV error.");
}

std::chrono::milliseconds speedDelay(int speed)
{
    return std::chrono::milliseconds(501 - 25 * std::clamp(speed, 1, 20));
}

ConfidenceRun::ConfidenceRun(ConfidenceSnapshot snapshot, const ConfidenceState& state, ConfidenceSink& sink,
                             detection::FrameSourceFactory openSource, RunWait wait, StopRequested stopRequested)
    : m_snapshot(std::move(snapshot)),
      m_state(state),
      m_sink(sink),
      m_openSource(std::move(openSource)),
      m_wait(std::move(wait)),
      m_stopRequested(std::move(stopRequested))
{
}

ConfidenceRun::~ConfidenceRun() = default;

bool ConfidenceRun::fail(ConfidenceNotice notice, const std::string& message)
{
    m_sink.notice(notice, QString::fromStdString(message));
    m_ended = true;
    return false;
}

void ConfidenceRun::start()
{
    m_feed = std::make_unique<detection::FrameFeed>(detection::parseSource(m_snapshot.source), m_openSource);
    if (m_feed->nothingWillCome())
        m_sink.notice(ConfidenceNotice::SourceDoesNotOpen, QString());
    // Start refuses a cascade that does not load; without one there is nothing to chart.
    if (!m_snapshot.cascade)
        fail(ConfidenceNotice::OpenCvError, "no classifier");
}

bool ConfidenceRun::step()
{
    if (m_ended || m_stopRequested()) {
        m_ended = true;
        return false;
    }

    // 1. The frame: the still first, then the source.
    std::string message;
    switch (m_feed->next(m_frame, message)) {
    case detection::FrameFeed::Result::Frame:
        break;
    case detection::FrameFeed::Result::StillUnreadable:
        return fail(ConfidenceNotice::StillUnreadable, message);
    case detection::FrameFeed::Result::NoFrame:
        // The view and the chart keep their picture; back off, and Stop cuts the wait short.
        if (!m_wait(kReadBackOff))
            m_ended = true;
        return !m_ended;
    }

    // 2. The view, 3. the detection on its grey image.
    if (const detection::Outcome made = detection::makeView(m_frame, kViewSize, m_view); !made)
        return fail(ConfidenceNotice::OpenCvError, made.message);
    const detection::Outcome found = detection::detectObjects(
        *m_snapshot.cascade, m_view.grey, m_state.scaleFactor.load(), m_state.minNeighbours.load(), m_detections);
    if (!found)
        return fail(ConfidenceNotice::OpenCvError, found.message);
    m_sink.detectionsFound(m_detections);

    // 4. Per detection its marks, then its chart point.
    for (std::size_t i = 0; i < m_detections.size(); ++i) {
        const detection::Outcome marked = detection::drawDetectionMarks(
            m_view.image, m_detections.rectangles[i], m_detections.levelWeights[i],
            detection::rectangleColour(m_state.white.load()), detection::DotStyle::Corner);
        if (!marked)
            return fail(ConfidenceNotice::OpenCvError, marked.message);
        m_sink.addChartPoint(m_detections.levelWeights[i]);
    }

    // 5. The view, 6. the speed delay, which Stop cuts short.
    m_sink.showView(m_view.image);
    if (!m_wait(speedDelay(m_state.speed.load())))
        m_ended = true;
    return !m_ended;
}

void ConfidenceRun::run()
{
    start();
    while (step()) {
    }
}

} // namespace confidence

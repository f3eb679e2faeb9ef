#include "comparer/core/CompareRun.h"

namespace pelvane {

QString noticeText(CompareNotice notice)
{
    switch (notice) {
    case CompareNotice::SourceDoesNotOpen:
        return QStringLiteral("No can do! Source does not open.");
    case CompareNotice::StillUnreadable:
        return QStringLiteral("No can do! Still image cannot be read.");
    case CompareNotice::OpenCvError:
        break;
    }
    return QStringLiteral("No can do! Compare stopped on an OpenCV error.");
}

CompareRun::CompareRun(CompareSnapshot snapshot, const CompareState& state, CompareSink& sink,
                       detection::FrameSourceFactory openSource, RunWait wait, StopRequested stopRequested)
    : m_snapshot(std::move(snapshot)),
      m_state(state),
      m_sink(sink),
      m_openSource(std::move(openSource)),
      m_wait(std::move(wait)),
      m_stopRequested(std::move(stopRequested))
{
}

CompareRun::~CompareRun() = default;

bool CompareRun::fail(CompareNotice notice, const std::string& message)
{
    m_sink.notice(notice, QString::fromStdString(message));
    m_ended = true;
    return false;
}

void CompareRun::start()
{
    m_feed = std::make_unique<detection::FrameFeed>(detection::parseSource(m_snapshot.source), m_openSource);
    if (m_feed->nothingWillCome())
        m_sink.notice(CompareNotice::SourceDoesNotOpen, QString());
    // Start refuses cascades that do not load; a run without both has nothing to compare.
    if (!m_snapshot.cascadeA || !m_snapshot.cascadeB)
        fail(CompareNotice::OpenCvError, "no classifier");
}

bool CompareRun::step()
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
        return fail(CompareNotice::StillUnreadable, message);
    case detection::FrameFeed::Result::NoFrame:
        // The views keep their last picture; back off instead of spinning, and Stop cuts the
        // wait short.
        if (!m_wait(kReadBackOff))
            m_ended = true;
        return !m_ended;
    }

    // 2. View A at 320 x 240 with four channels; view B a copy of it before any mark.
    if (const detection::Outcome made = detection::makeView(m_frame, kViewSize, m_view); !made)
        return fail(CompareNotice::OpenCvError, made.message);
    m_view.image.copyTo(m_viewB);

    // 3. Each cascade with its own values, read now, marks into its own view.
    if (!detectAndMark(Cascade::A, *m_snapshot.cascadeA, m_view.image, m_detectionsA) ||
        !detectAndMark(Cascade::B, *m_snapshot.cascadeB, m_viewB, m_detectionsB))
        return false;

    // 4. Both views, then both counts.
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
        return fail(CompareNotice::OpenCvError, found.message);
    for (std::size_t i = 0; i < detections.size(); ++i) {
        // The colour is asked per detection, so a change shows from the next mark on.
        const detection::Outcome marked =
            detection::drawDetectionMarks(view, detections.rectangles[i], detections.levelWeights[i],
                                          detection::rectangleColour(m_state.white.load()), detection::DotStyle::Inside);
        if (!marked)
            return fail(CompareNotice::OpenCvError, marked.message);
    }
    return true;
}

void CompareRun::run()
{
    start();
    while (step()) {
    }
}

} // namespace pelvane

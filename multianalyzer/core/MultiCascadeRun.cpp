#include "multianalyzer/core/MultiCascadeRun.h"

#include "detection/Marking.h"
#include "multianalyzer/core/LiveSettings.h"
#include "multianalyzer/core/Segmentation.h"
#include "multianalyzer/core/SlotStats.h"
#include "multianalyzer/core/ValueChart.h"
#include "platform/TextDraw.h"

#include <QImage>
#include <QPainter>

#include <opencv2/imgproc.hpp>

namespace nimbrel {
namespace {

constexpr int kLineSpacing = 12;

QColor displayColour(ColorRef colour) { return QColor(redOf(colour), greenOf(colour), blueOf(colour)); }

cv::Scalar drawingColour(int colourIndex)
{
    const auto& d = slotColour(colourIndex).drawing;
    return cv::Scalar(d[0], d[1], d[2], d[3]);
}

// The window's view of the pixels of a BGRA image: no copy, the fourth byte ignored.
QImage paintable(cv::Mat& bgra)
{
    return QImage(bgra.data, bgra.cols, bgra.rows, static_cast<qsizetype>(bgra.step), QImage::Format_RGB32);
}

} // namespace

QString noticeText(const RunNotice& notice)
{
    static const char* const kSlotWords[kSlotCount] = {"One", "Two", "Three", "Four", "Five", "Six"};
    switch (notice.kind) {
    case RunNotice::Kind::EndOfSource:
        return QStringLiteral("End Of Source Data");
    case RunNotice::Kind::CascadeDoesNotLoad:
        return QStringLiteral("No can do! Cascade %1 does not load.")
            .arg(QLatin1String(kSlotWords[notice.slot >= 0 && notice.slot < kSlotCount ? notice.slot : 0]));
    case RunNotice::Kind::StillUnreadable:
        return detection::runEventText(detection::RunEvent::StillUnreadable, {});
    case RunNotice::Kind::OpenCvError:
        return detection::runEventText(detection::RunEvent::OpenCvError, QStringLiteral("Nimbrel"));
    case RunNotice::Kind::CannotRecord:
        return detection::cannotRecordText(notice.folder);
    }
    return {};
}

RecorderFactory productDataRecorder()
{
    return [](const QString& sourceText, double framesPerSecond) {
        return CreateRecorder(sourceText, framesPerSecond);
    };
}

int noticeDurationMs(const RunNotice& notice) { return notice.kind == RunNotice::Kind::EndOfSource ? 4000 : 2000; }

QString lineText(const DetectionLine& line, bool leadingBlank)
{
    return QString::asprintf(leadingBlank ? " %s %.04f sf %.02f n %d" : "%s %.04f sf %.02f n %d",
                             line.cascade.toUtf8().constData(), line.levelWeight, line.scaleFactor,
                             line.minNeighbours);
}

QString performanceText(const SystemLoadPercent& load)
{
    return QString::asprintf("Processor Load %d%%      Memory Used %ld%%", load.processor, long(load.memory));
}

// The source's end is the run's end: nothing retries, so nothing spins.
static detection::RunPolicy multiCascadePolicy()
{
    detection::RunPolicy policy;
    policy.whenNoFrame = detection::RunPolicy::WhenNoFrame::End;
    return policy;
}

MultiCascadeRun::MultiCascadeRun(RunTexts texts, RunParts parts, RunSink& sink,
                                 detection::FrameSourceFactory openSource, RecorderFactory openRecorder,
                                 detection::RunWaits& waits)
    : ProgramRun(multiCascadePolicy(), std::move(openSource), waits),
      m_texts(std::move(texts)), m_parts(parts), m_sink(sink), m_openRecorder(std::move(openRecorder)),
      m_font(platform::pointFont(QStringLiteral("Segoe UI"), 8))
{
}

bool MultiCascadeRun::beginWork(detection::DetectionRun& run)
{
    // Every slot's cascade, on or off: a slot turned on during the run has its cascade ready.
    // One that does not load ends the run only when its slot asks for detection.
    for (int k = 0; k < kSlotCount; ++k) {
        Slot& slot = m_slots[std::size_t(k)];
        slot.text = m_texts.cascades[std::size_t(k)];
        slot.loaded = !slot.text.isEmpty() && detection::loadCascade(slot.classifier, slot.text).loaded();
    }

    // The recording opens at every Start; frames go in only while the recorder is on.
    if (m_openRecorder)
        m_recorder = m_openRecorder(m_texts.source, run.framesPerSecond());
    return true;
}

void MultiCascadeRun::report(detection::RunEvent event, const std::string& message)
{
    switch (event) {
    case detection::RunEvent::SourceEnded: // the source ended or never opened
    case detection::RunEvent::Stopped:
        m_sink.notice(RunNotice::of(RunNotice::Kind::EndOfSource));
        return;
    case detection::RunEvent::StillUnreadable:
        m_sink.notice(RunNotice::of(RunNotice::Kind::StillUnreadable));
        return;
    case detection::RunEvent::CascadeDoesNotLoad:
        m_sink.notice(RunNotice::cascade(m_slotWithoutCascade));
        return;
    case detection::RunEvent::OpenCvError:
        m_sink.notice(RunNotice::openCv(message));
        return;
    case detection::RunEvent::SourceDoesNotOpen: // its first read ends the run
    case detection::RunEvent::NoSignal:
        return;
    }
}

bool MultiCascadeRun::workOn(cv::Mat& frame, detection::DetectionRun&)
{
    LiveSettings& settings = m_parts.settings;

    // The load, measured at most every 250 ms.
    const auto now = std::chrono::steady_clock::now();
    if (!m_loadRead || now - m_loadReadAt >= kLoadInterval) {
        m_loadFigures = m_parts.load.read();
        m_loadReadAt = now;
        m_loadRead = true;
    }
    settings.frameCounter.fetch_add(1);
    // The view, the cascades' grey image and the segmentation.
    if (!makeViews(frame))
        return false;
    // Detection, counts, marks, charts.
    if (!detectAndMark())
        return false;
    // The lines and the performance line.
    const bool toDesktop = settings.dataToDesktop.load();
    if (toDesktop) {
        m_overlay.clear();
        const bool white = settings.white.load();
        for (const DetectionLine& line : m_lines)
            m_overlay.push_back(
                {lineText(line), slotColour(settings.slot(line.slot).colourIndex.load()).display, white});
        m_sink.showOverlayLines(m_overlay);
    } else {
        drawLines(true);
    }
    drawPerformance();
    // Show.
    m_sink.showFrame(*m_shown);
    // Record; lines shown on the desktop go into the recording all the same.
    if (!record())
        return false;
    // The next frame, or the next step.
    return waitForStep();
}

bool MultiCascadeRun::makeViews(const cv::Mat& frame)
{
    LiveSettings& settings = m_parts.settings;
    const cv::Size size(kWidth, kHeight);
    // The cascades see the real picture: its grey copy is made before segmentation and marks.
    if (const detection::Outcome made = detection::makeView(frame, size, m_views); !made)
        return openCvError(made.message);
    m_shown = &m_views.image;
    if (!settings.segmentation.load())
        return true;

    const SegmentationThresholds thresholds{settings.binaryThreshold.load(), settings.binarySetTo.load(),
                                            settings.peaksThreshold.load(), settings.peaksSetTo.load()};
    std::string error;
    if (!SegmentFrame(thresholds, frame, m_segmented, error))
        return openCvError(error);
    if (const detection::Outcome made = detection::makeView(m_segmented, size, m_segmentedViews); !made)
        return openCvError(made.message);
    m_shown = &m_segmentedViews.image;
    return true;
}

bool MultiCascadeRun::detectAndMark()
{
    LiveSettings& settings = m_parts.settings;
    m_lines.clear();
    for (int k = 0; k < kSlotCount; ++k) {
        const SlotSettings& values = settings.slot(k);
        if (!values.enabled.load())
            continue;
        // One slot's detection can take seconds: Stop is heard between slots, not only
        // between frames. The frame left half detected is not shown.
        if (!m_run.stillRunning())
            return false;
        Slot& slot = m_slots[std::size_t(k)];
        if (!slot.loaded) {
            m_slotWithoutCascade = k;
            return m_run.end(detection::RunEvent::CascadeDoesNotLoad);
        }
        // The slot's values once for the frame: the lines show what the detection used.
        const double scaleFactor = values.scaleFactor.load();
        const int minNeighbours = values.minNeighbours.load();
        const cv::Scalar rectangle = drawingColour(values.colourIndex.load());
        const detection::Outcome found =
            detection::detectObjects(slot.classifier, m_views.grey, scaleFactor, minNeighbours, slot.found);
        if (!found)
            return openCvError(found.message);
        m_sink.detectionsFound(k, slot.found);
        for (std::size_t i = 0; i < slot.found.size(); ++i) {
            const double weight = slot.found.levelWeights[i];
            m_parts.stats.addDetection(k, weight);
            m_lines.push_back({slot.text, weight, scaleFactor, minNeighbours, k});
            const detection::Outcome marked = detection::drawDetectionMarks(
                *m_shown, slot.found.rectangles[i], weight, rectangle, detection::DotStyle::Corner);
            if (!marked)
                return openCvError(marked.message);
            if (ValueChart* chart = m_parts.charts[std::size_t(k)])
                chart->AddValue(weight);
        }
    }
    return true;
}

void MultiCascadeRun::drawLines(bool leadingBlank)
{
    if (m_lines.empty())
        return;
    const LiveSettings& settings = m_parts.settings;
    QImage image = paintable(*m_shown);
    QPainter painter(&image);
    painter.setFont(m_font);
    const QColor text = settings.white.load() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const int offset = kLineSpacing * static_cast<int>(i);
        if (offset + 10 >= kHeight)
            break; // below the frame
        const DetectionLine& line = m_lines[i];
        painter.setPen(text);
        platform::drawTextTopLeft(painter, QPointF(17, 10 + offset), lineText(line, leadingBlank));
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(displayColour(slotColour(settings.slot(line.slot).colourIndex.load()).display));
        painter.drawEllipse(QRect(5, 11 + offset, 9, 9)); // (5, 11) to (15, 21), outline included
        painter.setBrush(Qt::NoBrush);
    }
}

void MultiCascadeRun::drawPerformance()
{
    QImage image = paintable(*m_shown);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(m_parts.settings.white.load() ? QColor(255, 255, 255) : QColor(0, 0, 0));
    platform::drawTextTopLeft(painter, QPointF(4, 466), performanceText(m_loadFigures));
}

bool MultiCascadeRun::record()
{
    LiveSettings& settings = m_parts.settings;
    if (!settings.recorder.load()) {
        m_recorderReported = false;
        return true;
    }
    if (!m_recorder.opened()) {
        if (!m_recorderReported) {
            m_recorderReported = true;
            m_sink.notice(RunNotice::cannotRecord(m_recorder.folder));
        }
        return true;
    }
    if (settings.dataToDesktop.load())
        drawLines(false);
    try {
        cv::cvtColor(*m_shown, m_forRecording, cv::COLOR_BGRA2BGR);
    } catch (const cv::Exception& e) {
        return openCvError(e.what());
    }
    if (!m_recorder.write(m_forRecording))
        return openCvError("the recording could not be written");
    return true;
}

bool MultiCascadeRun::waitForStep()
{
    LiveSettings& settings = m_parts.settings;
    if (!settings.frameByFrame.load())
        return true;
    // A frame advance or the end of frame-by-frame wakes the wait; Stop cuts it short.
    while (settings.frameByFrame.load() && !settings.frameAdvance.load()) {
        if (!m_run.stillRunning())
            return false;
        if (!m_run.wait(kStepWait))
            return m_run.end(detection::RunEvent::Stopped);
    }
    if (!m_run.stillRunning())
        return false;
    if (settings.frameByFrame.load())
        settings.frameAdvance.store(false);
    return true;
}

// Run end: the recording closes; one that got no frame goes with it.
void MultiCascadeRun::finishWork() { m_recorder.close(); }

} // namespace nimbrel

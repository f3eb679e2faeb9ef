#pragma once
// One run of Nimbrel: the detection run of every detecting program, with Nimbrel's work: every
// slot's cascade loaded and the recording opened at the start, then frame by frame the frame
// scaled to 640 x 480 and optionally segmented, each enabled slot's cascade run, every
// detection counted, marked, charted and listed, the lines and the performance line drawn,
// the frame handed on and recorded and, frame by frame, the next step awaited. The source's
// end ends the run. The thread lives in the run controller; tests drive a run step by step.
#include "detection/Detection.h"
#include "detection/DetectionRun.h"
#include "detection/FrameSource.h"
#include "detection/ProgramRun.h"
#include "multianalyzer/core/ColourTable.h"
#include "multianalyzer/core/OverlayLine.h"
#include "multianalyzer/core/RunTexts.h"
#include "multianalyzer/core/SourceRecorder.h"
#include "multianalyzer/core/SystemLoadMeasurement.h"

#include <QFont>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class LiveSettings;
class SlotStatsTable;
class ValueChart;

// What the run tells the operator.
struct RunNotice {
    enum class Kind {
        EndOfSource,        // the source ended or never opened, or Stop ended the run
        CascadeDoesNotLoad, // an enabled slot has no loaded cascade; the run ends
        StillUnreadable,    // the ".png" still could not be read; the run ends
        OpenCvError,        // any other OpenCV error; the run ends
        CannotRecord,       // the recorder is on and the recording did not open; the run goes on
    };
    Kind kind = Kind::EndOfSource;
    int slot = -1;         // CascadeDoesNotLoad
    QString folder;        // CannotRecord
    QString openCvMessage; // OpenCvError: OpenCV's own text, for the debug log

    bool endsRun() const { return kind != Kind::CannotRecord; }

    static RunNotice of(Kind kind) { return withText(kind, -1, {}, {}); }
    static RunNotice cascade(int slot) { return withText(Kind::CascadeDoesNotLoad, slot, {}, {}); }
    static RunNotice openCv(const std::string& message)
    {
        return withText(Kind::OpenCvError, -1, {}, QString::fromStdString(message));
    }
    static RunNotice cannotRecord(const QString& folder) { return withText(Kind::CannotRecord, -1, folder, {}); }

private:
    static RunNotice withText(Kind kind, int slot, const QString& folder, const QString& message)
    {
        RunNotice notice;
        notice.kind = kind;
        notice.slot = slot;
        notice.folder = folder;
        notice.openCvMessage = message;
        return notice;
    }
};

// "End Of Source Data", "No can do! Cascade Three does not load.", ...
QString noticeText(const RunNotice& notice);
// How long the notice's toast shows: 4000 ms for the end of the source, else 2000 ms.
int noticeDurationMs(const RunNotice& notice);

// One detection of the current frame, in the order slot 0 to 5 and, within a slot, the
// detector's order.
struct DetectionLine {
    QString cascade;
    double levelWeight = 0;
    double scaleFactor = 0; // as used for the detection
    int minNeighbours = 0;
    int slot = 0;
};

// " <cascade> %.04f sf %.02f n %d" as the window shows it; `leadingBlank` false gives the
// recording's form of a line shown on the desktop overlay.
QString lineText(const DetectionLine& line, bool leadingBlank = true);
// "Processor Load %d%%      Memory Used %ld%%" without the line end.
QString performanceText(const SystemLoadPercent& load);

// Where a run's results go. Called on the run's thread; never waits for a window.
class RunSink {
public:
    virtual ~RunSink() = default;
    // The shown frame: 640 x 480 BGRA with marks, lines and the performance line. Valid only
    // during the call.
    virtual void showFrame(const cv::Mat& bgra) = 0;
    // With data to desktop on, every frame's lines for the overlay, an empty list included.
    virtual void showOverlayLines(const OverlayLines& lines) = 0;
    virtual void notice(const RunNotice& notice) = 0;
    // The detections of one slot and frame, before they are counted and marked (tests and
    // the benchmark compare them). Valid only during the call.
    virtual void detectionsFound(int /*slot*/, const detection::Detections& /*found*/) {}
};

// Opens the run's recording for the source text at the source's frame rate.
using RecorderFactory = std::function<SourceRecorder(const QString& sourceText, double framesPerSecond)>;
// The program's: CreateRecorder in the product data folder, stamped with the time of the call.
RecorderFactory productDataRecorder();

// What a run works on besides its texts: the run controller owns all of it (the charts are the
// window's) and it outlives the run.
struct RunParts {
    LiveSettings& settings;
    SlotStatsTable& stats;
    std::array<ValueChart*, kSlotCount> charts; // a null chart is skipped
    SystemLoadMeasurement& load;                // the run's own, kept from run to run
};

// Run start (start(), run()) opens the source, loads every slot's cascade and opens the
// recording; a step is one frame, and a run that ended has sent its notice. Run end (finish(),
// run()) closes the recording (removed when it got no frame) and releases the source.
class MultiCascadeRun : public detection::ProgramRun {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    // How often the performance line's load is measured; the figures repeat in between.
    static constexpr std::chrono::milliseconds kLoadInterval{250};
    // The longest single frame-by-frame wait before the flags are looked at again.
    static constexpr std::chrono::milliseconds kStepWait{500};

    // Stop is the waits' (Stop on the run's worker): asked before every frame, every slot and
    // in the frame-by-frame wait, which a frame advance or the end of frame-by-frame wakes.
    MultiCascadeRun(RunTexts texts, RunParts parts, RunSink& sink, detection::FrameSourceFactory openSource,
                    RecorderFactory openRecorder, detection::RunWaits& waits);

    // What start found, for tests.
    bool cascadeLoaded(int slot) const { return m_slots[std::size_t(slot)].loaded; }
    const SourceRecorder& recorder() const { return m_recorder; }

private:
    struct Slot {
        QString text;
        cv::CascadeClassifier classifier;
        bool loaded = false;
        detection::Detections found;
    };

    detection::Source takeSource() override { return detection::parseSource(m_texts.source); }
    // detection::FrameWork
    bool beginWork(detection::DetectionRun& run) override;
    bool workOn(cv::Mat& frame, detection::DetectionRun& run) override;
    void report(detection::RunEvent event, const std::string& message) override;
    void finishWork() override;

    bool openCvError(const std::string& message) { return m_run.end(detection::RunEvent::OpenCvError, message); }
    bool makeViews(const cv::Mat& frame);
    bool detectAndMark();
    void drawLines(bool leadingBlank);
    void drawPerformance();
    bool record();
    bool waitForStep();

    RunTexts m_texts;
    RunParts m_parts;
    RunSink& m_sink;
    RecorderFactory m_openRecorder;

    std::array<Slot, kSlotCount> m_slots;
    int m_slotWithoutCascade = -1;
    SourceRecorder m_recorder;
    bool m_recorderReported = false; // one notice per stretch of recording

    QFont m_font;
    SystemLoadPercent m_loadFigures;
    std::chrono::steady_clock::time_point m_loadReadAt;
    bool m_loadRead = false;

    detection::ViewImages m_views;           // the frame at 640 x 480 and the grey copy the cascades see
    cv::Mat m_segmented;                     // the frame as read, segmented
    detection::ViewImages m_segmentedViews;  // the segmentation at 640 x 480
    cv::Mat* m_shown = &m_views.image;       // what is marked, shown and recorded
    cv::Mat m_forRecording;
    std::vector<DetectionLine> m_lines;
    OverlayLines m_overlay;
};

} // namespace nimbrel

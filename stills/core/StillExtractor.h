#pragma once
// Cutting every N-th frame of a source into numbered stills, without any window: the worker
// of Stillara runs it on its own thread, tests run it directly with fake sources.
#include "detection/FrameSource.h"

#include <QString>
#include <opencv2/core.hpp>

#include <stop_token>

namespace stills {

enum class StillFormat { Png, Jpg };

// What one run uses, taken from the window when Start is pressed; a run never looks back at
// the window, so changing the fields during a run only affects the next Start.
struct ExtractionSettings {
    QString source;       // camera index, video file or stream URL, as typed
    QString outputFolder; // never empty when a run starts
    StillFormat format = StillFormat::Png;
    QString prefix;
    long long startNumber = 0; // number of the first still
    int step = 1;              // every step-th frame becomes a still; 1 or less means every frame
    bool grey = false;
    bool blur = false;
};

// The settings from the window's texts; the numbers are read the way the C runtime reads
// them ("" and "x" give 0, "12ab" gives 12).
ExtractionSettings settingsFromForm(const QString& source, const QString& outputFolder, bool png,
                                    const QString& prefix, const QString& startNumberText,
                                    const QString& stepText, bool grey, bool blur);

// "<folder>/<prefix><n>.png" (or ".jpg"); the folder is used as typed.
QString stillPath(const ExtractionSettings& settings, long long number);

struct ExtractionOutcome {
    enum class End {
        Stopped,     // the run's stop token was found set
        EndOfInput,  // a read or grab gave no frame (also a source that did not open)
        WriteFailed, // a still could not be written; `detail` is its path
        LibraryError // OpenCV (or memory) failed; `detail` is the error text
    };
    End end = End::Stopped;
    long long count = 0; // stills written
    QString detail;
};

// Receives what a run produces. Called on the run's own thread.
class ExtractionSink {
public:
    virtual ~ExtractionSink() = default;
    // A still was written: its 80 x 60 preview (8-bit, 4 channels, blue-green-red-x) and the
    // number of stills written so far in this run.
    virtual void stillWritten(const cv::Mat& preview, long long count) = 0;
    // The run has ended; called exactly once, as the run's last call.
    virtual void runEnded(const ExtractionOutcome& outcome) = 0;
};

inline constexpr int kPreviewWidth = 80;
inline constexpr int kPreviewHeight = 60;

class StillExtractor {
public:
    StillExtractor(ExtractionSettings settings, detection::FrameSource& source, ExtractionSink& sink,
                   std::stop_token stopToken);

    // Runs until the stop token is set, the source has no more frames or a still fails;
    // tells the sink how it ended and returns the same outcome.
    ExtractionOutcome run();

private:
    ExtractionOutcome loop();
    // Steps the source to the frame that becomes the next still; false when the run ends.
    bool nextFrame(ExtractionOutcome& outcome);

    ExtractionSettings m_settings;
    detection::FrameSource& m_source;
    ExtractionSink& m_sink;
    std::stop_token m_stop;
    cv::Mat m_frame;
    cv::Mat m_preview;
};

// The still as written: grey and blurred on request. `frame` may have 1, 3 or 4 channels.
// Throws cv::Exception on frames OpenCV cannot convert.
cv::Mat prepareStill(const cv::Mat& frame, bool grey, bool blur);
// The 80 x 60 preview of a still, 8-bit with 4 channels (formats/EightBit.h's rule for deeper
// stills). Throws cv::Exception on a still of 2 or more than 4 channels.
void makePreview(const cv::Mat& still, cv::Mat& preview);

} // namespace stills

/*
 * Turns every step-th frame of a source into numbered still files. settingsFromForm fixes the
 * settings, and run wraps loop so that any OpenCV or standard exception becomes a LibraryError
 * outcome. In each pass, loop gets the next chosen frame through nextFrame, turns it into a still
 * with prepareStill, names it with stillPath and writes it as a whole file. Only after the write
 * succeeds does it build the preview and tell the sink the new count. The sink's runEnded is
 * called once, at the end of run, whichever way the loop stopped.
 */
#include "stills/core/StillExtractor.h"

#include "formats/EightBit.h"
#include "platform/AtomicFile.h"
#include "platform/CNumbers.h"
#include "platform/Paths.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

namespace stills {

ExtractionSettings settingsFromForm(const QString& source, const QString& outputFolder, bool png,
                                    const QString& prefix, const QString& startNumberText,
                                    const QString& stepText, bool grey, bool blur)
{
    ExtractionSettings settings;
    settings.source = source;
    settings.outputFolder = outputFolder;
    settings.format = png ? StillFormat::Png : StillFormat::Jpg;
    settings.prefix = prefix;
    // An empty or non-numeric start number becomes 0, so such a run names its first still "0".
    settings.startNumber = platform::toIntLikeC(startNumberText);
    settings.step = platform::toIntLikeC(stepText);
    settings.grey = grey;
    settings.blur = blur;
    return settings;
}

QString stillPath(const ExtractionSettings& settings, long long number)
{
    // For example, folder "/out", prefix "car", number 5 and Png give "/out/car5.png".
    return settings.outputFolder + u'/' + settings.prefix + QString::number(number) +
           (settings.format == StillFormat::Png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

cv::Mat prepareStill(const cv::Mat& frame, bool grey, bool blur)
{
    cv::Mat still = frame; // untouched frames are written as read, without a copy
    // A frame with one channel is already grey and is left alone; a 4-channel frame needs the BGRA
    // conversion, and a 3-channel frame the BGR one.
    if (grey && frame.channels() != 1) {
        cv::Mat converted;
        cv::cvtColor(frame, converted, frame.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        still = converted;
    }
    if (blur) {
        cv::Mat blurred;
        // A sigma of 0 makes OpenCV derive the blur's strength from the 5 x 5 kernel size.
        cv::GaussianBlur(still, blurred, cv::Size(5, 5), 0, 0, cv::BORDER_REFLECT_101);
        still = blurred;
    }
    return still;
}

void makePreview(const cv::Mat& still, cv::Mat& preview)
{
    cv::Mat small;
    // The still is stretched to exactly 80 x 60 whatever its shape, so the preview does not keep
    // the still's aspect ratio.
    cv::resize(still, small, cv::Size(kPreviewWidth, kPreviewHeight), 0, 0, cv::INTER_LINEAR);
    preview = eightbit::toEightBit(small, eightbit::Channels::Bgra); // a fourth channel is never shown
}

namespace {
// Encodes the still in memory and saves it whole (platform::AtomicFile): a still that cannot
// be written leaves an earlier file of its name as it was, and nothing else behind.
bool writeStill(const QString& path, const ExtractionSettings& settings, const cv::Mat& still)
{
    std::vector<uchar> bytes;
    try {
        // A refused encoding and a thrown one both give false, and loop reports either one as
        // WriteFailed with the still's path.
        if (!cv::imencode(settings.format == StillFormat::Png ? ".png" : ".jpg", still, bytes))
            return false;
    } catch (const cv::Exception&) {
        return false;
    }
    return platform::saveFileAtomically(platform::nativePath(path),
                                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
} // namespace

StillExtractor::StillExtractor(ExtractionSettings settings, detection::FrameSource& source, ExtractionSink& sink,
                               std::stop_token stopToken)
    : m_settings(std::move(settings)), m_source(source), m_sink(sink), m_stop(std::move(stopToken))
{
}

ExtractionOutcome StillExtractor::run()
{
    ExtractionOutcome outcome;
    try {
        // cv::Exception is caught before std::exception because it derives from it; its text is
        // read as UTF-8 instead of the local 8-bit encoding.
        outcome = loop();
    } catch (const cv::Exception& e) {
        outcome.end = ExtractionOutcome::End::LibraryError;
        outcome.detail = QString::fromStdString(e.what());
    } catch (const std::exception& e) {
        outcome.end = ExtractionOutcome::End::LibraryError;
        outcome.detail = QString::fromLocal8Bit(e.what());
    }
    // This is the single runEnded call of a run, reached after a normal end and after a caught
    // exception alike.
    m_sink.runEnded(outcome);
    return outcome;
}

ExtractionOutcome StillExtractor::loop()
{
    ExtractionOutcome outcome;
    long long number = m_settings.startNumber;
    // The stop is checked only between stills, so a still being written is always finished before
    // the run ends as Stopped.
    while (!m_stop.stop_requested()) {
        if (!nextFrame(outcome))
            return outcome;
        const cv::Mat still = prepareStill(m_frame, m_settings.grey, m_settings.blur);

        // Numbers go up by one for each still, not by frame: with start 5 and step 3 the 3rd, 6th
        // and 9th frames become 5, 6 and 7.
        const QString path = stillPath(m_settings, number++);
        if (!writeStill(path, m_settings, still)) {
            outcome.end = ExtractionOutcome::End::WriteFailed;
            outcome.detail = path;
            return outcome;
        }
        makePreview(still, m_preview);
        // The count goes up only after a successful write, so a still that fails to write is never
        // counted or previewed.
        ++outcome.count;
        m_sink.stillWritten(m_preview, outcome.count);
    }
    outcome.end = ExtractionOutcome::End::Stopped;
    return outcome;
}

bool StillExtractor::nextFrame(ExtractionOutcome& outcome)
{
    // Frames before the step-th are only grabbed; Stop ends a long skip at once.
    const int step = std::max(1, m_settings.step);
    for (int i = 1; i < step; ++i) {
        if (m_stop.stop_requested()) {
            outcome.end = ExtractionOutcome::End::Stopped;
            return false;
        }
        if (!m_source.grab()) {
            outcome.end = ExtractionOutcome::End::EndOfInput;
            return false;
        }
    }
    // A read that succeeds but gives an empty frame also ends the input, so prepareStill never
    // gets an empty Mat.
    if (!m_source.read(m_frame) || m_frame.empty()) {
        outcome.end = ExtractionOutcome::End::EndOfInput;
        return false;
    }
    return true;
}

} // namespace stills

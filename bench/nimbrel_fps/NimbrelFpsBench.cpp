// Nimbrel's run against a bare OpenCV loop on the same 640 x 480 video of the drawn face with
// six of Debian's cascades at the window's defaults (1.05, 3): frames per second of each and
// their ratio, best of three. The run must reach 0.95 of the bare loop and find exactly the
// same detections. The rates with the recorder and with segmentation on are shown as well.
#include "bench/BestOfThree.h"
#include "bench/FrameRateBench.h"
#include "detection/testing/RunDriving.h"
#include "detection/testing/Samples.h"
#include "multianalyzer/core/LiveSettings.h"
#include "multianalyzer/core/MultiCascadeRun.h"
#include "multianalyzer/core/SlotStats.h"

#include <QDir>
#include <QGuiApplication>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// measureRuns writes a video of this many frames, printRate divides the timed seconds by it, and
// the detections only count as identical when the bare loop read exactly this many frames.
constexpr int kFrames = 30;
// The ratio is bare seconds over run seconds, so the run may take at most about 5.3% longer than
// the bare loop; for example, 2.0 s bare against 2.1 s for the run gives 0.952 and passes.
constexpr double kRequiredRatio = 0.95;
const bench::FrameRateUsage kUsage{
    "bench_nimbrel_fps", "Nimbrel's run with six of Debian's cascades", "a generated 640 x 480 video of a drawn face",
    "frames per second, their ratio (PASS at 0.95 or more) and the same detections."};
// Index k is slot k in both loops, so the bare loop and the run apply the same cascade to the same
// slot and their per-slot hits can be compared directly.
const char* const kCascades[nimbrel::kSlotCount] = {
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml",
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml",
    "/usr/share/opencv4/haarcascades/haarcascade_profileface.xml",
    "/usr/share/opencv4/haarcascades/haarcascade_eye.xml",
    "/usr/share/opencv4/haarcascades/haarcascade_upperbody.xml",
    "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml",
};
// The same scale factor and neighbour count go to the bare detector and to every slot of the run.
constexpr double kScaleFactor = 1.05;
constexpr int kNeighbours = 3;

using FrameDetections = std::array<detection::samples::Hits, nimbrel::kSlotCount>;
using detection::samples::sortedHits;

// read; BGR to BGRA, resize to 640 x 480, grey, and the six cascades in turn.
std::vector<FrameDetections> bareLoop(const std::string& video)
{
    // Loading happens inside bareLoop, so it is part of every timed repetition.
    std::array<cv::CascadeClassifier, nimbrel::kSlotCount> classifiers;
    for (int k = 0; k < nimbrel::kSlotCount; ++k)
        classifiers[std::size_t(k)].load(kCascades[k]);
    cv::VideoCapture capture(video, cv::CAP_ANY);
    // These Mats are declared outside the loop, so OpenCV reuses their buffers from frame to frame
    // while the sizes and types stay the same.
    cv::Mat frame, bgra, view, grey;
    bench::BareDetection detector;
    std::vector<FrameDetections> result;
    // read returns false at the end of the video, so the result holds one FrameDetections per
    // frame decoded.
    while (capture.read(frame)) {
        cv::cvtColor(frame, bgra, cv::COLOR_BGR2BGRA);
        // The video is already written at 640 x 480, so this resize keeps the size but still makes
        // a pass over every frame.
        cv::resize(bgra, view, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
        // OpenCV's BGR to grey conversion accepts a four-channel input and ignores the alpha
        // channel.
        cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
        FrameDetections detections;
        for (int k = 0; k < nimbrel::kSlotCount; ++k) {
            // The detector's rects and weights are overwritten by each call, so they are read
            // straight after it.
            detector.run(classifiers[std::size_t(k)], grey, kScaleFactor, kNeighbours);
            // Both loops pass their hits through sortedHits, so equal per-slot results compare
            // equal.
            detections[std::size_t(k)] = sortedHits(detector.rects, detector.weights);
        }
        result.push_back(std::move(detections));
    }
    return result;
}

// Takes each frame and drops it; keeps the detections for the comparison.
class DroppingSink : public nimbrel::RunSink {
public:
    // Only the frame's data pointer is kept; the pixels are never copied, so the sink adds almost
    // nothing to the run's time.
    void showFrame(const cv::Mat& bgra) override { taken = bgra.data; }
    void showOverlayLines(const nimbrel::OverlayLines&) override {}
    // End of source is how every run finishes; any other notice is printed but does not fail the
    // bench.
    void notice(const nimbrel::RunNotice& notice) override
    {
        if (notice.kind != nimbrel::RunNotice::Kind::EndOfSource)
            std::printf("unexpected notice: %s\n", qPrintable(nimbrel::noticeText(notice)));
    }
    void detectionsFound(int slot, const detection::Detections& found) override
    {
        // Slot 0 opens a new frame entry and the later slots fill that same entry, so this relies
        // on slot 0 being reported first for each frame.
        if (slot == 0)
            frames.emplace_back();
        frames.back()[std::size_t(slot)] = sortedHits(found);
    }
    const uchar* taken = nullptr;
    // This has the same shape as bareLoop's result, so measureRuns can compare the two with ==.
    std::vector<FrameDetections> frames;
};

// The compared run uses {}, with both options off; the two runs shown for information turn on one
// option each.
struct RunOptions {
    bool recorder = false;
    bool segmentation = false;
};

std::vector<FrameDetections> runCore(const std::string& video, const QString& folder, RunOptions options)
{
    nimbrel::LiveSettings settings;
    settings.recorder = options.recorder;
    settings.segmentation = options.segmentation;
    nimbrel::RunTexts texts;
    texts.source = QString::fromStdString(video);
    // Every slot is enabled with the bare loop's parameters and its cascade, which is what makes
    // the detections comparable.
    for (int k = 0; k < nimbrel::kSlotCount; ++k) {
        settings.slot(k).enabled = true;
        settings.slot(k).scaleFactor = kScaleFactor;
        settings.slot(k).minNeighbours = kNeighbours;
        texts.cascades[std::size_t(k)] = QString::fromLatin1(kCascades[k]);
    }
    nimbrel::SlotStatsTable stats;
    // Being static, one load measurement is shared by every runCore call across all the
    // repetitions.
    static nimbrel::SystemLoadMeasurement load;
    DroppingSink sink;
    detection::testing::RecordingWaits waits; // frame by frame is off: the run never waits
    nimbrel::MultiCascadeRun run(
        texts, nimbrel::RunParts{settings, stats, {}, load}, sink, detection::openCaptureFrameSource,
        [folder](const QString& source, double fps) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            nimbrel::SourceRecorder r;
            r.folder = folder;
            r.recording = detection::openRecording(folder + "/bench.mov", cv::Size(640, 480),
                                                   detection::recordingFrameRate(fps), {nimbrel::kAzpr, detection::kMjpg});
            (void)source;
            return r;
        },
        waits);
    // sink.frames is returned only after run() has returned.
    run.run();
    return sink.frames;
}

void printRate(const char* name, double seconds)
{
    // For example, 1.5 s over 30 frames prints 50.0 ms per frame and 20.00 frames per second.
    std::printf("%-28s %8.1f ms per frame  %6.2f frames per second\n", name, seconds * 1000.0 / kFrames,
                kFrames / seconds);
}

int measureRuns(bench::FaceVideoFolder& folder)
{
    const std::string video = folder.write("face.avi", kFrames, cv::Size(640, 480), 4);
    std::printf("%d frames of 640 x 480, six cascades at %.2f and %d, OpenCV threads %d\n", kFrames, kScaleFactor,
                kNeighbours, cv::getNumThreads());

    std::vector<FrameDetections> bare, core;
    const QString recordings = folder.filePath("recordings");
    // Each repetition overwrites bare and core, so the comparison uses the detections from the
    // last repetition of each.
    const double bareSeconds = bestOfThreeSeconds([&] { bare = bareLoop(video); });
    const double coreSeconds = bestOfThreeSeconds([&] { core = runCore(video, recordings, {}); });
    printRate("bare OpenCV loop", bareSeconds);
    printRate("Nimbrel run", coreSeconds);

    // Requiring kFrames frames means two empty results, such as an unreadable video, are not
    // reported as identical.
    const bool identical = bare == core && int(bare.size()) == kFrames;
    // The total counts only the bare loop's hits; once the results are identical, the run's total
    // is the same.
    std::size_t detections = 0;
    for (const auto& frame : bare)
        for (const auto& slot : frame)
            detections += slot.size();
    std::printf("detections: %s (%zu over %zu frames)\n", identical ? "identical" : "DIFFERENT", detections,
                bare.size());

    // These runs' detections are discarded and their times do not affect PASS or FAIL.
    const double recorderSeconds = bestOfThreeSeconds([&] { runCore(video, recordings, {true, false}); });
    const double segmentationSeconds = bestOfThreeSeconds([&] { runCore(video, recordings, {false, true}); });
    printRate("with the recorder (info)", recorderSeconds);
    printRate("with segmentation (info)", segmentationSeconds);

    // A ratio above 1 means the run was faster than the bare loop.
    const double ratio = bareSeconds / coreSeconds;
    const bool fast = ratio >= kRequiredRatio;
    std::printf("ratio %.3f (at least %.2f): %s\n", ratio, kRequiredRatio, fast && identical ? "PASS" : "FAIL");
    return fast && identical ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A caller's own platform choice is kept; otherwise offscreen lets the bench start without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication: the run draws its lines with the application's fonts.
    return bench::runFrameRateBench<QGuiApplication>(kUsage, argc, argv, measureRuns);
}

// Oskarda's worker against a bare OpenCV loop on the same 640 x 480 video of the drawn face,
// both views with detection: frames per second of each and their ratio, best of three. The
// worker must reach 0.95 of the bare loop at the default parameters (1.05, 2).
#include "analyzer/core/AnalysisRun.h"
#include "bench/FrameRateBench.h"
#include "detection/testing/RunDriving.h"
#include "widgets/ViewArea.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kFrames = 150;
constexpr int kRounds = 3;
constexpr double kRequiredRatio = 0.95;
const bench::FrameRateUsage kUsage{
    "bench_analyzer_fps", "Oskarda's worker", "a generated 640 x 480 video of a drawn face, both views with detection",
    "frames per second and their ratio (PASS at 0.95 or more)."};
const std::string kCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Processor time of the whole process (all OpenCV threads): on a busy machine it shows the
// work done, where the wall clock also shows the other programs.
double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Rate {
    double wall = 0;      // frames per second of the wall clock
    double processor = 0; // frames per second of processor time
};

// read; per view resize, BGR2BGRA, BGR2GRAY and detectMultiScale with reject levels.
Rate bareLoop(const std::string& video, double scaleFactor, int neighbours)
{
    cv::CascadeClassifier classifier(kCascade);
    cv::VideoCapture capture(video, cv::CAP_ANY);
    cv::Mat frame, resized, bgra, grey;
    bench::BareDetection detector;
    int frames = 0;
    const auto start = Clock::now();
    const double processorStart = processorSeconds();
    while (capture.read(frame)) {
        for (const cv::Size size : {cv::Size(320, 240), cv::Size(640, 480)}) {
            cv::resize(frame, resized, size, 0, 0, cv::INTER_LINEAR);
            cv::cvtColor(resized, bgra, cv::COLOR_BGR2BGRA);
            cv::cvtColor(resized, grey, cv::COLOR_BGR2GRAY);
            detector.run(classifier, grey, scaleFactor, neighbours);
        }
        ++frames;
    }
    return {frames / seconds(start), frames / (processorSeconds() - processorStart)};
}

// Converts each view as the window does, and paints nothing.
struct ConvertingSink : oskarda::RunSink {
    void showView(oskarda::View view, const cv::Mat& bgra) override
    {
        CViewArea::copyFrame(bgra, view == oskarda::View::Small ? small : large);
        if (view == oskarda::View::Large)
            ++frames;
    }
    void runFailed(oskarda::RunFailure, const QString& message) override
    {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(message));
    }
    void sourceDidNotOpen() override { std::fprintf(stderr, "source did not open\n"); }
    void recordingFailed(oskarda::View, const QString&) override {}
    QImage small, large;
    int frames = 0;
};

Rate workerLoop(const QString& video, double scaleFactor, int neighbours)
{
    oskarda::RunState state;
    state.scaleFactor = scaleFactor;
    state.minNeighbours = neighbours;
    state.small.video = state.large.video = true;
    state.small.detection = state.large.detection = true;
    ConvertingSink sink;
    // The run's one wait is the back-off after a failed read: the end of the file ends the run
    // there instead of backing off until Stop.
    detection::testing::RecordingWaits waits;
    waits.stopAt = 1;
    oskarda::AnalysisRun run({video, QString::fromStdString(kCascade)}, state, sink, detection::openCaptureFrameSource,
                             waits);
    // Opening the source and loading the cascade stay outside the timing, as in the bare loop.
    if (!run.start())
        return {};
    const auto start = Clock::now();
    const double processorStart = processorSeconds();
    while (run.step()) {
    }
    const Rate rate{sink.frames / seconds(start), sink.frames / (processorSeconds() - processorStart)};
    run.finish();
    return rate;
}

struct Rates {
    Rate bare;
    Rate worker;
};

void keepBest(Rate& best, const Rate& r)
{
    best.wall = std::max(best.wall, r.wall);
    best.processor = std::max(best.processor, r.processor);
}

Rates measure(const std::string& video, double scaleFactor, int neighbours)
{
    Rates best;
    bench::alternatingRounds(
        kRounds, [&] { keepBest(best.bare, bareLoop(video, scaleFactor, neighbours)); },
        [&] { keepBest(best.worker, workerLoop(QFile::decodeName(video.c_str()), scaleFactor, neighbours)); });
    std::printf("SF=%.2f N=%-2d  bare %7.2f fps   worker %7.2f fps   ratio %.3f"
                "   (per processor second: %.2f / %.2f = %.3f)\n",
                scaleFactor, neighbours, best.bare.wall, best.worker.wall, best.worker.wall / best.bare.wall,
                best.bare.processor, best.worker.processor, best.worker.processor / best.bare.processor);
    std::fflush(stdout);
    return best;
}

int measureBoth(bench::FaceVideoFolder& folder)
{
    const std::string video = folder.write("faces.avi", kFrames, {640, 480}, 3);
    std::printf("%d frames of 640 x 480, both views with detection, OpenCV threads %d\n", kFrames,
                cv::getNumThreads());
    const Rates defaults = measure(video, 1.05, 2);
    measure(video, 1.15, 12); // for information: the worker's own costs weigh more here
    return bench::workerVerdict("(1.05, 2)", defaults.worker.wall / defaults.bare.wall, kRequiredRatio);
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runFrameRateBench<QCoreApplication>(kUsage, argc, argv, measureBoth);
}

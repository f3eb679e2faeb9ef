// Pelvane's compare run against a bare OpenCV loop on the same 640 x 480 video of the drawn
// face: frames per second of each and their ratio, best of five rounds. What the run adds to
// the two detections (the copy of view B, the marks, the window's copies of both views and the
// meter) must stay well under the detections' cost: a ratio of at least 0.95 at (1.10, 3).
#include "bench/FrameRateBench.h"
#include "comparer/core/CompareRun.h"
#include "detection/testing/RunDriving.h"
#include "widgets/CMultiMeterChart.h"
#include "widgets/ViewArea.h"

#include <QApplication>
#include <QFile>
#include <QImage>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kFrames = 150;
constexpr int kRounds = 5;
constexpr double kRequiredRatio = 0.95;
const bench::FrameRateUsage kUsage{"bench_compare_fps", "Pelvane's compare run",
                                   "a generated 640 x 480 video of a drawn face",
                                   "frames per second and their ratio (PASS at 0.95 or more)."};
const QString kCascadeA = QStringLiteral("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
const QString kCascadeB = QStringLiteral("/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml");

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct Settings {
    double scaleA;
    int neighboursA;
    double scaleB;
    int neighboursB;
};

std::unique_ptr<cv::CascadeClassifier> load(const QString& path)
{
    auto classifier = std::make_unique<cv::CascadeClassifier>();
    if (!detection::loadCascade(*classifier, path).loaded())
        std::fprintf(stderr, "cascade %s does not load\n", qPrintable(path));
    return classifier;
}

// read; resize to 320 x 240; BGR2BGRA and BGR2GRAY; A and B with reject levels.
double bareLoop(const std::string& video, const Settings& s)
{
    auto a = load(kCascadeA);
    auto b = load(kCascadeB);
    cv::VideoCapture capture(video, cv::CAP_ANY);
    cv::Mat frame, resized, bgra, grey;
    bench::BareDetection detector;
    int frames = 0;
    const auto start = Clock::now();
    while (capture.read(frame)) {
        cv::resize(frame, resized, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(resized, bgra, cv::COLOR_BGR2BGRA);
        cv::cvtColor(resized, grey, cv::COLOR_BGR2GRAY);
        detector.run(*a, grey, s.scaleA, s.neighboursA);
        detector.run(*b, grey, s.scaleB, s.neighboursB);
        ++frames;
    }
    return frames / seconds(start);
}

// What Pelvane's window does with a frame, without painting: both views copied as the view
// areas copy them, both counts into a real meter.
struct WindowLikeSink : pelvane::CompareSink {
    explicit WindowLikeSink(rtChartFramework::CMultiMeterChart& meter) : meter(meter) {}
    void showFrame(const pelvane::CompareFrame& frame) override
    {
        CViewArea::copyFrame(frame.viewA, viewA);
        CViewArea::copyFrame(frame.viewB, viewB);
        meter.SetValue(0, double(frame.detectionsA.size()));
        meter.SetValue(1, double(frame.detectionsB.size()));
        ++frames;
    }
    void notice(pelvane::CompareNotice notice, const QString& message) override
    {
        std::fprintf(stderr, "%s %s\n", qPrintable(pelvane::noticeText(notice)), qPrintable(message));
    }
    rtChartFramework::CMultiMeterChart& meter;
    QImage viewA, viewB;
    int frames = 0;
};

double workerLoop(const QString& video, const Settings& s, rtChartFramework::CMultiMeterChart& meter)
{
    pelvane::CompareState state;
    state.a.scaleFactor = s.scaleA;
    state.a.minNeighbours = s.neighboursA;
    state.b.scaleFactor = s.scaleB;
    state.b.minNeighbours = s.neighboursB;
    pelvane::CompareSnapshot snapshot{video, load(kCascadeA), load(kCascadeB)};
    WindowLikeSink sink(meter);
    // The end of the file ends the run instead of backing off until Stop.
    detection::testing::RecordingWaits waits;
    waits.stopAt = 1;
    pelvane::CompareRun run(std::move(snapshot), state, sink, detection::openCaptureFrameSource, waits);
    // Opening the source stays outside the timing, as in the bare loop.
    run.start();
    const auto start = Clock::now();
    while (run.step()) {
    }
    return sink.frames / seconds(start);
}

double measure(const std::string& video, const Settings& s, rtChartFramework::CMultiMeterChart& meter)
{
    double bare = 0, worker = 0;
    bench::alternatingRounds(
        kRounds, [&] { bare = std::max(bare, bareLoop(video, s)); },
        [&] { worker = std::max(worker, workerLoop(QFile::decodeName(video.c_str()), s, meter)); });
    const double ratio = worker / bare;
    std::printf("A (%.2f, %d)  B (%.2f, %d)  bare %7.2f fps (%.2f ms)   worker %7.2f fps (%.2f ms)   ratio %.3f\n",
                s.scaleA, s.neighboursA, s.scaleB, s.neighboursB, bare, 1000 / bare, worker, 1000 / worker, ratio);
    std::fflush(stdout);
    return ratio;
}

int compareBoth(bench::FaceVideoFolder& folder)
{
    const std::string video = folder.write("faces.avi", kFrames, {640, 480}, 3);
    QWidget window;
    rtChartFramework::CMultiMeterChart meter(QPoint(500, 430), &window);
    std::printf("%d frames of 640 x 480, A haarcascade_frontalface_default, B lbpcascade_frontalface, "
                "OpenCV threads %d\n",
                kFrames, cv::getNumThreads());
    const double ratio = measure(video, {1.10, 3, 1.10, 3}, meter);
    measure(video, {1.02, 1, 1.02, 1}, meter); // for information
    return bench::workerVerdict("(1.10, 3)", ratio, kRequiredRatio);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runFrameRateBench<QApplication>(kUsage, argc, argv, compareBoth);
}

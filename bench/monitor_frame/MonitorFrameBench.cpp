// A camera's frame processing against a bare OpenCV loop on the same generated video of the
// moving drawn face: read, grey, detect with reject levels, resize to 320 x 240. Frames per
// second of each, best of three, and their ratio; the processor must reach 0.95 of the bare
// loop at 1280 x 720 (UDP and recording off, a sink that discards).
#include "BestOfThree.h"
#include "bench/FrameRateBench.h"
#include "monitor/core/CameraFrameProcessor.h"
#include "monitor/core/Datagrams.h"

#include <QCoreApplication>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cstdio>

namespace {

// The frame count of each generated video.
constexpr int kFrames = 150;
constexpr double kRequiredRatio = 0.95;
const bench::FrameRateUsage kUsage{
    "bench_monitor_frame", "a Monitor camera's frame processing",
    "generated videos of a moving drawn face (1280 x 720, then 640 x 480 and 1920 x 1080)",
    "frames per second and their ratio (PASS at 0.95 or more)."};
// One cascade file, loaded in measure and shared by both loops.
const std::string kCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

// Keeps nothing; the snapshot is still encoded by the processor before it gets here.
struct DiscardingSink : monitor::DatagramSink {
    // Both sends are empty, so the frame processing is timed without any network cost.
    void sendDetection(int, const QString&, const cv::Rect&, double) override {}
    void sendSnapshot(int, const QString&, const QByteArray&) override {}
};

// Returns only the frame count; the time is taken around the call by bestOfThreeSeconds.
int bareLoop(const std::string& video, cv::CascadeClassifier& classifier)
{
    cv::VideoCapture capture(video, cv::CAP_ANY);
    cv::Mat frame, grey, view;
    bench::BareDetection detector;
    int frames = 0;
    while (capture.read(frame)) {
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
        // The same 1.2 and 3 that the processor's settings get, so both loops detect alike.
        detector.run(classifier, grey, 1.2, 3);
        cv::resize(frame, view, cv::Size(320, 240), 0, 0, cv::INTER_LINEAR);
        ++frames;
    }
    return frames;
}

int processorLoop(const std::string& video, cv::CascadeClassifier& classifier, bool imageCapture)
{
    DiscardingSink sink;
    monitor::CameraFrameProcessor processor(classifier, &sink, {}, [] { return QDateTime::currentDateTime(); }, 30);
    monitor::CameraRecord settings;
    settings.setCameraName(QStringLiteral("Bench"));
    settings.setScaleFactor(1.2);
    settings.setMinNeighbours(3);
    settings.setImageCapture(imageCapture);
    cv::VideoCapture capture(video, cv::CAP_ANY);
    cv::Mat frame;
    int frames = 0;
    while (capture.read(frame)) {
        // A frame with any status other than Ok returns 0 frames, which makes the rate 0 and the
        // ratio fail.
        if (processor.process(frame, settings).status != monitor::FrameResult::Status::Ok)
            return 0;
        ++frames;
    }
    return frames;
}

struct Rates {
    double bare = 0;
    double processor = 0;
};

// Rates are frames over the best of three times, e.g. 150 frames in 2.0 s gives 75 fps; the bare
// loop is timed first, then the processor.
Rates measure(const std::string& video, bool imageCapture)
{
    cv::CascadeClassifier classifier(kCascade);
    int bareFrames = 0, processorFrames = 0;
    const double bare = bestOfThreeSeconds([&] { bareFrames = bareLoop(video, classifier); });
    const double processed =
        bestOfThreeSeconds([&] { processorFrames = processorLoop(video, classifier, imageCapture); });
    return {bareFrames / bare, processorFrames / processed};
}

int measureSizes(bench::FaceVideoFolder& folder)
{
    const auto makeVideo = [&](cv::Size size) {
        // The file name carries the width, e.g. "face1280.avi", so the three sizes never overwrite
        // one another.
        return folder.write(QStringLiteral("face%1.avi").arg(size.width), kFrames, size, 2);
    };

    const std::string hd = makeVideo({1280, 720});
    // Only this run, at 1280 x 720 without image capture, decides PASS or FAIL; the rest are
    // printed for information.
    const Rates target = measure(hd, false);
    const double ratio = target.processor / target.bare;
    std::printf("1280x720: bare %.2f fps, processor %.2f fps, ratio %.3f\n", target.bare, target.processor, ratio);

    // Reuses the same HD video to show what image capture costs.
    const Rates capture = measure(hd, true);
    std::printf("1280x720 with image capture (for information): processor %.2f fps\n", capture.processor);
    for (const cv::Size size : {cv::Size(640, 480), cv::Size(1920, 1080)}) {
        const Rates other = measure(makeVideo(size), false);
        std::printf("%dx%d (for information): bare %.2f fps, processor %.2f fps, ratio %.3f\n", size.width,
                    size.height, other.bare, other.processor, other.processor / other.bare);
    }
    // The exit code is 0 on PASS and 1 on FAIL.
    const bool pass = ratio >= kRequiredRatio;
    std::printf("%s: ratio %.3f (at least %.2f)\n", pass ? "PASS" : "FAIL", ratio, kRequiredRatio);
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runFrameRateBench<QCoreApplication>(kUsage, argc, argv, measureSizes);
}

#pragma once
// What the frame-rate benchmarks (Oskarda, Pelvane, the Monitor, Nimbrel) share: a command line
// of no arguments whose usage says what is timed against a bare OpenCV loop, the generated
// videos of the drawn face they time on, in a fresh temporary folder, and the rounds in which
// the two loops take turns; what their bare loops detect with.
#include "bench/BenchArguments.h"

#include <QString>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct FrameRateUsage {
    std::string program;
    std::string timed;   // what runs against the bare loop: "Oskarda's worker"
    std::string videos;  // what it runs on: "a generated 640 x 480 video of a drawn face"
    std::string figures; // what it prints: "frames per second and their ratio (PASS at 0.95 or more)."
};

// readArguments for a frame-rate benchmark, whose usage says "Times <timed> against a bare
// OpenCV loop on <videos>, in a fresh temporary folder: <figures>": the exit code when the
// program is to end at once (--help, or a refusal), none when it is to run.
std::optional<int> readFrameRateArguments(const FrameRateUsage& usage, int& argc, char** argv);

// A fresh temporary folder, removed with everything in it when this ends.
class FaceVideoFolder {
public:
    // Writes `frames` frames of the drawn face at 25 frames per second, scaled to `size` and
    // moving `step` pixels a frame, as `name` in the folder, and gives its path (native
    // encoding). When it cannot be written the benchmark ends here with 2, after a line on
    // standard error and without the folder.
    std::string write(const QString& name, int frames, cv::Size size, int step);
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

// A frame-rate benchmark's main: reads the command line; when the benchmark is to run, makes
// the application `App` and a fresh folder and gives what work(folder) gives.
template <class App, class Work>
int runFrameRateBench(const FrameRateUsage& usage, int& argc, char** argv, const Work& work)
{
    if (const auto exitCode = readFrameRateArguments(usage, argc, argv))
        return *exitCode;
    App app(argc, argv);
    FaceVideoFolder folder;
    return work(folder);
}

// The last line of a benchmark of a worker against the bare loop, "PASS: worker/bare at
// <where> = <ratio> (required <required>)" or FAIL, and the exit code: 0 on PASS, else 1.
int workerVerdict(const char* where, double ratio, double required);

// What the bare loops detect with: detectMultiScale with reject levels, as the programs call
// it, into lists kept from frame to frame.
struct BareDetection {
    std::vector<cv::Rect> rects;
    std::vector<int> levels;
    std::vector<double> weights;

    void run(cv::CascadeClassifier& classifier, const cv::Mat& grey, double scaleFactor, int neighbours)
    {
        classifier.detectMultiScale(grey, rects, levels, weights, scaleFactor, neighbours, 0, cv::Size(), cv::Size(),
                                    true);
    }
};

// `rounds` rounds of both works; `first` goes first in even rounds and second in odd ones, so
// that neither always meets a warm or a cold machine.
template <class First, class Second>
void alternatingRounds(int rounds, const First& first, const Second& second)
{
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            first();
            second();
        } else {
            second();
            first();
        }
    }
}

} // namespace bench

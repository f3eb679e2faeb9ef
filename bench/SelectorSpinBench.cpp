// Quorrel's Spin (35 rotated copies, made in parallel) against a bare one-thread OpenCV loop
// of 35 x (getRotationMatrix2D, warpAffine, imwrite) on a generated 4000 x 3000 image, as PNG
// and as JPEG. Prints both times, the ratio bare / ours and the core count.
#include "bench/BenchArguments.h"
#include "selector/core/Spin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

namespace {

// The rotation region as x, y, w, h; the bare loop turns about its centre, 1500 + 800 / 2 = 1900
// and 1000 + 600 / 2 = 1300, and Spin gets the same region, so both turn the image about the same
// point.
const positivelist::Region kRegion{1500, 1000, 800, 600};

const cv::Mat& sourceImage()
{
    // The image is built once, on the first call; main calls sourceImage() before the benchmarks
    // run, so the noise and blur are never timed.
    static const cv::Mat image = [] {
        cv::Mat m(3000, 4000, CV_8UC3);
        cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
        // A size of 0 x 0 lets OpenCV derive the kernel size from the sigma of 3.
        cv::GaussianBlur(m, m, cv::Size(0, 0), 3.0); // a photo-like texture, not pure noise
        return m;
    }();
    return image;
}

QTemporaryDir& workFolder()
{
    // Static, so the folder lives until the program exits, and every round of both benchmarks
    // writes under it.
    static QTemporaryDir dir;
    return dir;
}

QString freshFolder(const char* kind)
{
    // The counter makes every folder name distinct, e.g. "ours-0", then "bare-1", so no round
    // finds files left by an earlier one.
    static int round = 0;
    const QString name = QString("%1-%2").arg(kind).arg(round++);
    QDir(workFolder().path()).mkdir(name);
    return workFolder().filePath(name);
}

void BM_Spin(benchmark::State& state, const char* extension)
{
    for (auto _ : state) {
        // Making and removing the folder are paused, so only the writing of the 35 copies is
        // timed.
        state.PauseTiming();
        const QString folder = freshFolder("ours");
        state.ResumeTiming();
        // Spin gets one base path, e.g. folder + "/still.png", and reports each copy with a
        // written flag; one unwritten copy marks the whole run as an error.
        const auto copies = selector::writeRotatedCopies(sourceImage(), folder + "/still" + extension, kRegion);
        for (const auto& copy : copies)
            if (!copy.written)
                state.SkipWithError("a copy was not written");
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
}

void BM_BareLoop(benchmark::State& state, const char* extension)
{
    // The current OpenCV thread count is kept here and restored after the loop, because the bare
    // loop must run on one thread.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder("bare");
        state.ResumeTiming();
        const cv::Point2f centre(kRegion.x + kRegion.w / 2, kRegion.y + kRegion.h / 2);
        // Angles 10, 20, ... 350: 35 turns, the same count as Spin's copies, with 0 left out.
        for (int angle = 10; angle < 360; angle += 10) {
            const cv::Mat turn = cv::getRotationMatrix2D(centre, angle, 1.0);
            cv::Mat out;
            // The output keeps the source size, so corners turned outside the frame are cut off.
            cv::warpAffine(sourceImage(), out, turn, sourceImage().size());
            cv::imwrite(QFile::encodeName(QString("%1/still-%2%3").arg(folder).arg(angle).arg(extension)).toStdString(),
                        out);
        }
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    cv::setNumThreads(threads);
}

// Each benchmark runs one timed pass, in milliseconds of wall-clock time, since Spin's parallel
// work is what the ratio compares.
BENCHMARK_CAPTURE(BM_BareLoop, png, ".png")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Spin, png, ".png")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareLoop, jpeg, ".jpg")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Spin, jpeg, ".jpg")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints each run as usual, then keeps its adjusted real time by name, e.g. "BM_Spin/png", for
    // the ratio lines that main prints.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> milliseconds;
};

} // namespace

int main(int argc, char** argv)
{
    const bench::Usage usage{"selector_spin",
                             "Times Quorrel's Spin (35 rotated copies of a generated 4000 x 3000 image, PNG and "
                             "JPEG) against a bare one-thread OpenCV loop, in a fresh temporary folder.",
                             {},
                             true};
    const bench::Arguments arguments = bench::readArguments(usage, argc, argv);
    if (arguments.exitCode)
        return *arguments.exitCode;
    QCoreApplication app(argc, argv);
    sourceImage();
    RatioReporter reporter;
    // Runs all four captures; their times collect in reporter.milliseconds.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    for (const char* format : {"png", "jpeg"}) {
        double bare = 0, ours = 0;
        for (const auto& [name, ms] : reporter.milliseconds) {
            // A format is matched by "/png" or "/jpeg" in the run's name; a name containing "Bare"
            // fills bare, any other fills ours. A format with no run keeps 0, and the ratio prints
            // as 0 when ours is 0.
            if (name.find(std::string("/") + format) == std::string::npos)
                continue;
            (name.find("Bare") != std::string::npos ? bare : ours) = ms;
        }
        std::printf("%s: bare %.0f ms, ours %.0f ms, ratio (bare / ours) %.2f\n", format, bare, ours,
                    ours > 0 ? bare / ours : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}

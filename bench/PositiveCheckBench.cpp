// The trainer's positive-image check against the bare OpenCV loop it is built on (one read
// per row, one Laplacian per region), over 2,000 generated 640 x 480 pictures with two
// regions each. The check should stay within 1.2 times the bare loop.
#include "bench/BenchArguments.h"
#include "tools/synth/Synth.h"
#include "trainer/core/PositiveCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace {

// Each picture lists two regions, so a full check over every picture reports 2 * kPictures = 4,000
// regions, which BM_TrainerCheck verifies after every iteration.
constexpr int kPictures = 2000;

// Builds the input once in a temporary folder: the pictures, the list file the trainer reads, and
// the same paths and regions in memory for the bare loop, so both benchmarks see identical work.
struct Fixture {
    QTemporaryDir dir;
    QString listPath;
    std::vector<std::string> paths;
    std::vector<std::array<cv::Rect, 2>> regions;

    Fixture()
    {
        // Rows take the form "path,  2  x y w h  x y w h", with extra spaces around the count;
        // binary mode keeps the newlines exactly as written.
        std::ofstream list(dir.filePath("pos.txt").toStdString(), std::ios::binary);
        for (int i = 0; i < kPictures; ++i) {
            const std::string path = dir.filePath(QString("p%1.jpg").arg(i)).toStdString();
            cv::Mat colour;
            // Seed 1000 + i gives each picture its own background; the grey picture becomes three
            // channels so the bare loop's BGR-to-BGRA conversion applies.
            cv::cvtColor(synth::background(1000 + i, cv::Size(640, 480)), colour, cv::COLOR_GRAY2BGR);
            cv::imwrite(path, colour);
            // Offsets vary with i so the rows differ: a.x runs from 10 to 59 and b.y from 200 to
            // 259, and b's far corner reaches at most (500, 409), inside 640 x 480.
            const cv::Rect a(10 + i % 50, 20, 120, 90), b(300, 200 + i % 60, 200, 150);
            list << path << ",  2  " << a.x << ' ' << a.y << ' ' << a.width << ' ' << a.height << "  " << b.x << ' '
                 << b.y << ' ' << b.width << ' ' << b.height << '\n';
            paths.push_back(path);
            regions.push_back({a, b});
        }
        listPath = dir.filePath("pos.txt");
    }
};

// The static is built on the first call, which comes before the timed loop of whichever benchmark
// runs first, so generating the pictures is never timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_TrainerCheck(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        long long messages = 0;
        // The threshold "55" matches the bare loop's `largest <= 55`; the callback only counts
        // messages, so reporting them adds almost no time.
        const auto result = trainer::checkPositiveImages(f.listPath, "55", [&](const QString&) { ++messages; });
        benchmark::DoNotOptimize(result.count);
        // Any other count fails the run instead of reporting a time.
        if (result.count != 2 * kPictures)
            state.SkipWithError("wrong count");
    }
}

void BM_BareOpenCvLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        long long blurred = 0;
        for (size_t i = 0; i < f.paths.size(); ++i) {
            // IMREAD_UNCHANGED keeps the stored three channels, which COLOR_BGR2BGRA below
            // expects.
            const cv::Mat image = cv::imread(f.paths[i], cv::IMREAD_UNCHANGED);
            for (const cv::Rect& r : f.regions[i]) {
                cv::Mat bgra, response;
                cv::cvtColor(image(r), bgra, cv::COLOR_BGR2BGRA);
                // With CV_8U output, negative responses saturate to 0, so only the strongest
                // positive edge counts.
                cv::Laplacian(bgra, response, CV_8U, 1);
                double largest = 0;
                // reshape(1) views the four channels as one, so minMaxLoc finds the largest
                // response over all of them.
                cv::minMaxLoc(response.reshape(1), nullptr, &largest);
                blurred += largest <= 55;
            }
        }
        // Keeps the tally alive so the compiler cannot drop the loop.
        benchmark::DoNotOptimize(blurred);
    }
}

} // namespace

BENCHMARK(BM_BareOpenCvLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TrainerCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
int main(int argc, char** argv)
{
    const bench::Usage usage{"positive_check_bench",
                             "Times the trainer's positive-image check against the bare OpenCV loop it is built on, "
                             "over 2,000 generated 640 x 480 pictures in a fresh temporary folder.",
                             {},
                             true};
    const bench::Arguments arguments = bench::readArguments(usage, argc, argv);
    // When readArguments hands back an exit code, main stops with it before any benchmark runs.
    if (arguments.exitCode)
        return *arguments.exitCode;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

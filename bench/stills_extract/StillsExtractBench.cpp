// Stillara's extraction against a bare OpenCV loop on the same video: stills per second for
// both and their ratio, for png and jpg at a step of 1 and 10. Fails when ours is slower
// than 0.9 of the bare loop in any case.
#include "bench/BenchArguments.h"
#include "detection/FrameSource.h"
#include "stills/core/ExtractionRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 200;
// Each case runs this many rounds, and its reported ratio is the median of the per-round ratios.
constexpr int kRounds = 3;
constexpr double kRequiredRatio = 0.9;

// main sets both before any benchmark runs; runOurs, runBare and freshFolder read them.
QString g_video;
QString g_outputRoot;

// The two per-second rates are taken from totals over all rounds, not from single rounds.
struct CaseResult {
    std::string name;
    double oursPerSecond = 0;
    double barePerSecond = 0;
    double ratio = 0; // the median of the rounds' ratios, so one disturbed round does not decide
};
// BM_StillsExtract appends one entry per case, and main reads the entries after all benchmarks
// have finished.
std::vector<CaseResult> g_results;

// QFile::encodeName gives the path in the local file-name encoding that OpenCV's std::string paths
// expect.
std::string encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Moving stripes and blobs over a gradient, with a little noise: a picture that compresses
// like footage, not like a flat colour or pure noise.
bool writeTexturedVideo(const QString& path)
{
    // The video is MJPG at 25 fps in colour; if the FFmpeg backend cannot open it, main gives up
    // with exit code 2.
    cv::VideoWriter writer(encoded(path), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25,
                           cv::Size(kWidth, kHeight), true);
    if (!writer.isOpened())
        return false;
    // The first channel runs left to right, so x = 640 gives 127; the second runs top to bottom;
    // the third wraps every 256 along the diagonal.
    cv::Mat base(kHeight, kWidth, CV_8UC3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            base.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 255 / kWidth), uchar(y * 255 / kHeight), uchar((x + y) % 256));
    // The fixed seed makes the noise, and so the video, the same on every run.
    cv::RNG rng(20);
    cv::Mat frame, noise(kHeight, kWidth, CV_8UC3);
    for (int k = 0; k < kFrames; ++k) {
        base.copyTo(frame);
        // Stripe 1 in frame 0 starts at x = 61 and ends at (261, bottom); each frame moves it 7
        // px. A stripe starting at x = 1200 ends at 1400 % 1280 = 120, so it crosses back over the
        // frame.
        for (int stripe = 0; stripe < 24; ++stripe) {
            const int x = (stripe * 61 + k * 7) % kWidth;
            cv::line(frame, {x, 0}, {(x + 200) % kWidth, kHeight}, cv::Scalar(40, 200, 90), 3);
        }
        // Blobs move 5 px right and 3 px down per frame, wrapping at the edges, with radii from 30
        // to 63.
        for (int blob = 0; blob < 12; ++blob)
            cv::circle(frame, {(blob * 113 + k * 5) % kWidth, (blob * 59 + k * 3) % kHeight}, 30 + blob * 3,
                       cv::Scalar(200, 60 + blob * 10, 30), cv::FILLED);
        // For an 8-bit Mat the uniform range excludes its upper bound, so each channel gains 0 to
        // 4, and += saturates at 255.
        rng.fill(noise, cv::RNG::UNIFORM, 0, 5);
        frame += noise;
        writer.write(frame);
    }
    // Releasing the writer completes the file before anything reads it.
    writer.release();
    return true;
}

// Stands for the window: keeps the newest preview and count under a lock.
class KeepNewestSink : public stills::ExtractionSink {
public:
    // The preview is copied under the lock, so the kept image stays valid after the caller reuses
    // its buffer, and the copy is counted in our time.
    void stillWritten(const cv::Mat& preview, long long count) override
    {
        std::lock_guard lock(m_mutex);
        preview.copyTo(m_preview);
        m_count = count;
    }
    void runEnded(const stills::ExtractionOutcome& outcome) override { m_outcome = outcome; }
    stills::ExtractionOutcome outcome() const { return m_outcome; }

private:
    std::mutex m_mutex;
    cv::Mat m_preview;
    long long m_count = 0;
    stills::ExtractionOutcome m_outcome;
};

// Deletes and recreates g_outputRoot/name, so each round writes into an empty folder; the same
// calls clear the output once a case ends.
QString freshFolder(const char* name)
{
    QDir folder(g_outputRoot + "/" + name);
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    return folder.path();
}

// Returns -1 unless the extraction ended at the end of its input, and BM_StillsExtract treats that
// as an error.
long long runOurs(const QString& folder, bool png, int step)
{
    stills::ExtractionSettings settings;
    settings.source = g_video;
    settings.outputFolder = folder;
    settings.format = png ? stills::StillFormat::Png : stills::StillFormat::Jpg;
    settings.prefix = "still";
    settings.step = step;
    KeepNewestSink sink;
    // The window runs this on a worker; the work is the same on the calling thread.
    stills::runExtraction(settings, detection::openCaptureFrameSource, sink, std::stop_token{});
    if (sink.outcome().end != stills::ExtractionOutcome::End::EndOfInput)
        return -1;
    return sink.outcome().count;
}

// What a person would write with OpenCV alone: read every frame, write every step-th.
long long runBare(const QString& folder, bool png, int step)
{
    cv::VideoCapture capture(encoded(g_video));
    cv::Mat frame;
    long long frames = 0, written = 0;
    const std::string prefix = encoded(folder) + "/still";
    const char* extension = png ? ".png" : ".jpg";
    while (capture.read(frame)) {
        // With step 10, frames 10, 20 and so on up to 200 are written, giving 20 stills; with step
        // 1, all 200 frames are written.
        if (++frames % step != 0)
            continue;
        // A failed write is not counted, so a failure shows up as a count that differs from ours.
        if (cv::imwrite(prefix + std::to_string(written) + extension, frame))
            ++written;
    }
    return written;
}

void BM_StillsExtract(benchmark::State& state, bool png, int step, std::string name)
{
    double oursSeconds = 0, bareSeconds = 0;
    long long oursStills = 0, bareStills = 0;
    std::vector<double> ratios;
    int round = 0;
    using Clock = std::chrono::steady_clock;
    // Each benchmark iteration is one round, and the case runs kRounds of them.
    for (auto _ : state) {
        // Each round times both on freshly emptied folders, taking turns at going first.
        const QString oursFolder = freshFolder("ours");
        const QString bareFolder = freshFolder("bare");
        long long ours = 0, bare = 0;
        double oursTime = 0, bareTime = 0;
        const auto timeOurs = [&] {
            const auto start = Clock::now();
            ours = runOurs(oursFolder, png, step);
            oursTime = std::chrono::duration<double>(Clock::now() - start).count();
        };
        const auto timeBare = [&] {
            const auto start = Clock::now();
            bare = runBare(bareFolder, png, step);
            bareTime = std::chrono::duration<double>(Clock::now() - start).count();
        };
        // Round 0 runs ours first, round 1 runs bare first and round 2 runs ours first again, so
        // neither side always runs after the other.
        if (round++ % 2 == 0) {
            timeOurs();
            timeBare();
        } else {
            timeBare();
            timeOurs();
        }
        // A failed extraction or a different count ends the case early; the rounds measured so far
        // are still summarised below.
        if (ours < 0 || ours != bare) {
            state.SkipWithError("the two loops wrote different numbers of stills");
            break;
        }
        // For example, bare 2.0 s against ours 2.2 s gives 0.909, which is just above the 0.9
        // required.
        ratios.push_back(bareTime / oursTime);
        oursSeconds += oursTime;
        bareSeconds += bareTime;
        oursStills += ours;
        bareStills += bare;
        // With UseManualTime, the time Google Benchmark reports for the case is ours alone.
        state.SetIterationTime(oursTime);
    }
    freshFolder("ours");
    freshFolder("bare");
    // With three ratios the median is the middle one: {0.85, 0.95, 0.97} gives 0.95, so one slow
    // round does not fail the case. With an even count, after an early stop, the upper of the two
    // middle ratios is taken.
    std::sort(ratios.begin(), ratios.end());
    CaseResult result{name, oursSeconds > 0 ? oursStills / oursSeconds : 0, bareSeconds > 0 ? bareStills / bareSeconds : 0,
                      ratios.empty() ? 0.0 : ratios[ratios.size() / 2]};
    state.counters["ours_stills_per_s"] = result.oursPerSecond;
    state.counters["bare_stills_per_s"] = result.barePerSecond;
    state.counters["ratio"] = result.ratio;
    g_results.push_back(result);
}

} // namespace

int main(int argc, char** argv)
{
    for (bool png : {true, false}) {
        for (int step : {1, 10}) {
            const std::string name = std::string("stills_extract/") + (png ? "png" : "jpg") + "/N=" + std::to_string(step);
            // This registers four cases, png and jpg each at a step of 1 and of 10.
            benchmark::RegisterBenchmark(name.c_str(), BM_StillsExtract, png, step, name)
                ->UseManualTime()
                ->Iterations(kRounds)
                ->Unit(benchmark::kMillisecond);
        }
    }
    const bench::Usage usage{"bench_stills_extract",
                             "Times Stillara's extraction against a bare OpenCV loop on the same generated 1280 x "
                             "720 video, in a fresh temporary folder: stills per second and their ratio, for png and "
                             "jpg at a step of 1 and 10.",
                             {},
                             true};
    // exitCode is set when help was asked for or the line was refused, and the program then ends
    // with that code.
    const bench::Arguments arguments = bench::readArguments(usage, argc, argv);
    if (arguments.exitCode)
        return *arguments.exitCode;

    // QTemporaryDir replaces the XXXXXX with a unique name and removes the folder with its
    // contents when work goes out of scope.
    QTemporaryDir work(QDir::tempPath() + "/vorandel-bench-XXXXXX");
    if (!work.isValid())
        return 2;
    g_video = work.filePath("textured.avi");
    g_outputRoot = work.path();
    if (!writeTexturedVideo(g_video)) {
        std::fprintf(stderr, "could not write the test video\n");
        return 2;
    }
    // A step of kFrames writes only frame 200, so this reads the whole video while writing a
    // single still.
    runBare(freshFolder("warm"), false, kFrames); // brings the video into the file cache

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Starting from false when no case produced a result makes such a run exit with 1.
    bool allFast = !g_results.empty();
    std::printf("\n%-24s %14s %14s %7s  (ratio: median of %d rounds of ours / bare)\n", "case", "ours stills/s",
                "bare stills/s", "ratio", kRounds);
    for (const CaseResult& r : g_results) {
        std::printf("%-24s %14.1f %14.1f %7.3f%s\n", r.name.c_str(), r.oursPerSecond, r.barePerSecond, r.ratio,
                    r.ratio >= kRequiredRatio ? "" : "  below 0.9");
        allFast = allFast && r.ratio >= kRequiredRatio;
    }
    return allFast ? 0 : 1;
}

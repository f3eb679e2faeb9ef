// "Brix Vestrel" as the trainer runs it (a child process) against a bare in-process OpenCV
// loop over the same list: one imread per row, grey conversion, crop, the same resize, the
// values written to a file. Prints samples per second of both and their ratio; the target
// is a ratio of at least 0.9. Run by hand: build/bench/vestrel_bench [images [per-image]]
// (--help says more).
//
// The tool's time includes its start: loading its shared libraries (Debian's OpenCV codecs
// above all) takes about a quarter of a second before any work. It is timed on its own
// (-help: every library loaded, nothing packed) and printed on a line of its own; the default
// size makes it less than a tenth of the tool's run, so the ratio speaks of the packing.
#include "bench/BenchArguments.h"
#include "bench/BestOfThree.h"
#include "tools/common/testing/ChildProcess.h"
#include "tools/synth/Synth.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 24;
// 24000 samples: on an idle 8-core machine, where the tool packs some 8000 samples/s, its
// run is about 3 s and the start-up under a tenth of it; on fewer cores the run is longer.
constexpr int kDefaultImages = 8000;
// Distinct image files at most; rows beyond them name the same files again.
constexpr int kMostFiles = 500;

struct Row {
    std::string path;
    std::vector<cv::Rect> regions;
};

long long bareLoop(const std::vector<Row>& rows, const std::string& out)
{
    std::FILE* file = std::fopen(out.c_str(), "wb");
    std::vector<unsigned char> record(1 + 2 * kSide * kSide);
    long long made = 0;
    for (const Row& row : rows) {
        const cv::Mat image = cv::imread(row.path, cv::IMREAD_UNCHANGED);
        cv::Mat grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        for (const cv::Rect& r : row.regions) {
            cv::Mat sample;
            cv::resize(grey(r), sample, cv::Size(kSide, kSide), 0, 0, cv::INTER_AREA);
            unsigned char* p = record.data() + 1;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    *p++ = sample.at<uchar>(y, x);
                    *p++ = 0;
                }
            std::fwrite(record.data(), 1, record.size(), file);
            ++made;
        }
    }
    std::fclose(file);
    return made;
}

int runTool(const std::vector<std::string>& arguments, const std::string& folder)
{
    toolcommon::testing::ChildOptions options;
    options.workingFolder = folder;
    return toolcommon::testing::runChild(toolcommon::testing::vestrelProgram(), arguments, options).exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Usage usage{
        "vestrel_bench",
        "Times Brix Vestrel, run as the trainer runs it, against a bare OpenCV loop packing the same samples "
        "(samples per second, ratio), on generated 640 x 480 JPEG images in a fresh temporary folder.",
        {bench::Argument::number("images", "the rows of the positive list, one image each", kDefaultImages, 1,
                                 10000000),
         bench::Argument::number("per-image", "the samples marked on each image", 3, 1, 4)}};
    const bench::Arguments given = bench::readArguments(usage, argc, argv);
    if (given.exitCode)
        return *given.exitCode;
    const int images = int(given.number(usage, 0));
    const int perImage = int(given.number(usage, 1));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("cannot make a temporary folder\n");
        return 1;
    }
    const std::string folder = dir.path().toStdString();
    // A large list names its files more than once: every row is still read and decoded on its
    // own, and the set is made in seconds.
    const int files = std::min(images, kMostFiles);
    for (int i = 0; i < files; ++i) {
        cv::Mat colour;
        cv::cvtColor(synth::background(500 + i, cv::Size(640, 480)), colour, cv::COLOR_GRAY2BGR);
        cv::imwrite(folder + "/p" + std::to_string(i) + ".jpg", colour);
    }
    std::vector<Row> rows;
    std::ofstream list(folder + "/pos.txt", std::ios::binary);
    long long regions = 0;
    for (int i = 0; i < images; ++i) {
        Row row{folder + "/p" + std::to_string(i % files) + ".jpg", {}};
        list << row.path << ",  " << perImage;
        for (int k = 0; k < perImage; ++k) {
            const cv::Rect r(20 + 150 * k + i % 40, 30 + 7 * k + i % 90, 48 + 8 * k, 48 + 8 * k);
            row.regions.push_back(r);
            list << "  " << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height;
            ++regions;
        }
        list << '\n';
        rows.push_back(row);
    }
    list.close();
    // Warm the file cache.
    for (int i = 0; i < files; ++i) {
        std::ifstream in(rows[static_cast<std::size_t>(i)].path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    const std::vector<std::string> arguments{"-safe", "1", "-num", std::to_string(regions), "-info",
                                             folder + "/pos.txt", "-vec", "bench.vec", "-bg", "", "-w",
                                             std::to_string(kSide), "-h", std::to_string(kSide)};
    int exitCode = 0;
    long long made = 0;
    const auto [toolSeconds, bareSeconds] =
        bestOfThreeSecondsEach([&] { exitCode = runTool(arguments, folder); },
                               [&] { made = bareLoop(rows, folder + "/bare.bin"); });
    if (exitCode != 0 || made != regions) {
        std::printf("Brix Vestrel failed (exit %d) or the loop made %lld of %lld samples\n", exitCode, made, regions);
        return 1;
    }
    int helpExit = 0;
    const double startSeconds = bestOfThreeSeconds([&] { helpExit = runTool({"-help"}, folder); });
    if (helpExit != 0) {
        std::printf("Brix Vestrel -help failed (exit %d)\n", helpExit);
        return 1;
    }
    const double toolRate = regions / toolSeconds, bareRate = regions / bareSeconds;
    std::printf("%lld samples from %d images of 640 x 480 (JPEG, %d distinct files)\n", regions, images, files);
    std::printf("Brix Vestrel: %.0f samples/s (%.2f s)\nbare OpenCV loop: %.0f samples/s (%.2f s)\n", toolRate,
                toolSeconds, bareRate, bareSeconds);
    std::printf("start-up of Brix Vestrel: %.3f s, %.1f%% of its run%s\n", startSeconds,
                100.0 * startSeconds / toolSeconds,
                startSeconds * 10 < toolSeconds ? "" : " (a tenth or more: give more images for a ratio of the work)");
    std::printf("ratio: %.3f (target >= 0.9)\n", toolRate / bareRate);
    return 0;
}

// Brix Quellar at full size, run as the trainer runs it: a 24x24 HAAR (BASIC) cascade with
// Gentle AdaBoost stumps, 2000 positives and 4000 negatives per stage from tools/synth's
// generator, 20 stages or until the usual break value. Prints the total time, each stage's
// time with its phases, the peak memory, and what OpenCV's detector does with the final
// cascade on held-out generated images: the hit rate and false alarms on images with objects,
// and the false alarms on background images. Target: under 10 minutes on 8 cores.
// Run by hand: build/bench/quellar_full [folder to keep the set in]
#include "tools/quellar/tests/ChildProcess.h"
#include "tools/quellar/tests/TrainingFixture.h"
#include "tools/synth/Synth.h"

#include <opencv2/core/utility.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace quellar::testing;

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : (fs::temp_directory_path() / "quellar_full").string();
    fs::create_directories(folder);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());

    // About 2250 objects on 1500 positive images, 500 negative images of 640x480 (some 290
    // million positions on the detector's grid), 200 held-out images with objects and 100
    // without.
    synth::SynthOptions options;
    options.seed = 32;
    options.positives = 1500;
    options.negatives = 600;
    options.tests = 200;
    options.negativeSize = cv::Size(640, 480);
    options.testSize = cv::Size(640, 480);
    options.minObjectWidth = 24;
    options.maxObjectWidth = 96;
    const std::string vec = folder + "/positives.vec";
    synth::SynthSet set;
    std::printf("generating the set in %s ...\n", folder.c_str());
    if (!synth::generateSet(folder, options, set))
        return 1;
    // The last 100 negative images are held out as the background test set.
    std::vector<std::string> training(set.negatives.begin(), set.negatives.end() - 100);
    const std::vector<std::string> backgrounds(set.negatives.end() - 100, set.negatives.end());
    std::ofstream(folder + "/training-negatives.txt") << [&] {
        std::string list;
        for (const std::string& path : training)
            list += path + "\n";
        return list;
    }();
    if (!fs::exists(vec)) {
        int objects = 0;
        const std::string list = synth::jitteredMarkList(set, options, 1, 0.04, objects);
        std::ofstream(folder + "/marked.txt") << list;
        const ChildRun vestrel = runChild(vestrelProgram(), {"-safe", "1", "-num", std::to_string(objects), "-info",
                                                             folder + "/marked.txt", "-vec", vec, "-bg",
                                                             set.negativeListPath, "-w", "24", "-h", "24"});
        if (vestrel.exitCode != 0) {
            std::printf("Brix Vestrel failed: %s\n", vestrel.output.c_str());
            return 1;
        }
    }

    const std::string data = folder + "/data";
    fs::remove_all(data);
    const ChildRun run = runChild(quellarProgram(),
                                  {"-safe", "1", "-acceptanceRatioBreakValue", "4.12e-5", "-maxWeakCount", "100",
                                   "-weightTrimRate", ".95", "-maxDepth", "1", "-bt", "GAB", "-featureType", "HAAR",
                                   "-data", data, "-vec", vec, "-bg", folder + "/training-negatives.txt",
                                   "-minHitRate", ".999", "-numPos", "2000", "-numNeg", "4000",
                                   "-maxFalseAlarmRate", ".5", "-w", "24", "-h", "24", "-mode", "BASIC",
                                   "-precalcValBufSize", "2048", "-precalcIdxBufSize", "2048", "-numStages", "20"});
    double begin = 0;
    int stage = 0;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& line = run.lines[i];
        if (line == "<BEGIN>")
            begin = run.lineSeconds[i];
        else if (line == "<END>")
            std::printf("stage %d: %.2f s\n", ++stage, run.lineSeconds[i] - begin);
        else if (line.rfind("<ACCEPTANCERATIO>", 0) == 0 || line.rfind("Negatives:", 0) == 0 ||
                 (line.rfind("Stage ", 0) == 0 && line.find(" took ") != std::string::npos) ||
                 line.rfind("Training ends:", 0) == 0)
            std::printf("  %s\n", line.c_str());
    }
    std::printf("exit %d, total %.1f s (%.1f min), peak memory %.0f MiB\n", run.exitCode, run.seconds,
                run.seconds / 60., run.peakKiB / 1024.0);
    if (run.exitCode != 0) {
        std::printf("last line: %s\n", run.lines.empty() ? "" : run.lines.back().c_str());
        return 1;
    }
    std::printf("target: under 600 s on 8 cores\n");

    const std::string cascade = data + "/cascade.xml";
    const DetectionScore objects = scoreDetection(cascade, set.tests);
    std::vector<synth::PlacedImage> empty;
    for (const std::string& path : backgrounds)
        empty.push_back(synth::PlacedImage{path, {}});
    const DetectionScore none = scoreDetection(cascade, empty);
    std::printf("held-out images with objects: %d of %d objects found (hit rate %.3f), %d false alarms on %d images "
                "(%.2f per image)\n",
                objects.found, objects.objects, objects.foundShare(), objects.falseHits, objects.images,
                objects.falseHitsPerImage());
    std::printf("held-out background images: %d false alarms on %d images (%.2f per image)\n", none.falseHits,
                none.images, none.falseHitsPerImage());
    return 0;
}

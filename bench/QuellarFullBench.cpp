// Brix Quellar at full size, run as the trainer runs it: a 24x24 HAAR (BASIC) cascade with
// Gentle AdaBoost stumps, 2000 positives and 4000 negatives per stage from tools/synth's
// generator, 20 stages or until the usual break value. Prints, as they come, each stage's
// negatives, acceptance ratio, hit rate and false alarm, weak classifier count and time with
// its phases; then the total time, the peak memory, the processor time and the machine's load,
// and what OpenCV's detector does with the final cascade on held-out generated images: the hit
// rate and false alarms on images with objects, and the false alarms on background images.
// Target: under 10 minutes on 8 cores. The value cache holds every feature's values (about 6 GB
// at the peak with the order cache): the split search, which bounds the time, then reads
// instead of computing. Run by hand: build/bench/quellar_full [folder] (--help says more).
#include "bench/BenchArguments.h"
#include "tools/common/testing/ChildProcess.h"
#include "tools/quellar/tests/TrainingFixture.h"
#include "tools/synth/Synth.h"

#include <opencv2/core/utility.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace quellar::testing;
using namespace toolcommon::testing;

namespace {

// Photos the training set is drawn on, and others for the held-out images (pairs of views of
// one scene stay on one side).
const char* const kTrainingPhotos[] = {
    "baboon.jpg", "fruits.jpg",   "building.jpg", "home.jpg",     "messi5.jpg",      "board.jpg",
    "aero1.jpg",  "aero3.jpg",    "apple.jpg",    "starry_night.jpg", "stuff.jpg",   "chessboard.png",
    "graf1.png",  "graf3.png",    "leuvenA.jpg",  "leuvenB.jpg",  "basketball1.png", "basketball2.png",
    "box_in_scene.png", "smarties.png", "left01.jpg", "left07.jpg", "sudoku.png", "ela_original.jpg",
    "licenseplate_motion.jpg", "Blender_Suzanne1.jpg", "cards.png", "chicky_512.png", "pca_test1.jpg", "HappyFish.jpg"};
const char* const kHeldOutPhotos[] = {"butterfly.jpg", "squirrel_cls.jpg", "aloeL.jpg",       "aloeR.jpg",
                                      "rubberwhale1.png", "rubberwhale2.png", "right01.jpg",   "text_defocus.jpg",
                                      "Blender_Suzanne2.jpg", "detect_blob.png", "ellipses.jpg", "orange.jpg"};

std::string photoPath(const char* name)
{
    return std::string(VORANDEL_OPENCV_SAMPLES_DIR) + "/" + name;
}

// The machine's load averages (1, 5 and 15 minutes): the timings mean little on a busy machine.
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Usage usage{
        "quellar_full",
        "Times Brix Quellar at full size as the trainer runs it (24x24 HAAR, 2000 positives and 4000 negatives per "
        "stage, up to 20 stages; minutes and about 6 GB of memory), then scores the cascade on held-out images.",
        {bench::Argument::text("folder",
                               "where the set (drawn anew each run), heldout/ and the training's data/ are written, "
                               "replacing them, and kept",
                               "a fresh temporary folder, removed at the end")}};
    const bench::FolderStart setUp = bench::startInFolder(usage, argc, argv);
    if (setUp.exitCode)
        return *setUp.exitCode;
    const std::string& folder = setUp.folder();
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::fflush(stdout);

    // The set is drawn on real photos (Debian's opencv-doc samples): backgrounds are parts of
    // them, scaled and mirrored, mixed with the synthetic texture. Every object departs from the
    // pattern (its parts, greys, light, blur, noise, a slight turn), each is marked as loosely as
    // by hand (up to 8 % of its size off), and every negative image holds look-alikes: the
    // pattern's parts, mirror images, inverse, rearrangements. Without all this a stage or two
    // would reject nearly every window, and three stages would end the training.
    // Training: about 2200 objects 24 to 96 pixels wide on 1500 positive images of 160x120, and
    // 2000 negative images of 320x240 with 8 look-alikes each (235 million positions on the
    // detector's grid; sharper than fewer, larger images scaled up from the same photos). Held
    // out, drawn on other photos: 200 images of 640x480 with objects and 12 look-alikes each,
    // and 100 with look-alikes only.
    synth::SynthOptions options;
    options.seed = 32;
    options.positives = 1500;
    options.negatives = 2000;
    options.negativeSize = cv::Size(320, 240);
    options.minObjectWidth = 24;
    options.maxObjectWidth = 96;
    options.objectVariation = 1.;
    options.lookAlikes = 8;
    for (const char* name : kTrainingPhotos)
        options.photos.push_back(photoPath(name));
    synth::SynthOptions heldOut = options;
    heldOut.seed = 33;
    heldOut.positives = 0;
    heldOut.negatives = 100;
    heldOut.tests = 200;
    heldOut.negativeSize = cv::Size(640, 480);
    heldOut.testSize = cv::Size(640, 480);
    heldOut.lookAlikes = 12;
    heldOut.photos.clear();
    for (const char* name : kHeldOutPhotos)
        heldOut.photos.push_back(photoPath(name));

    const std::string vec = folder + "/positives.vec";
    synth::SynthSet set, held;
    std::printf("generating the set in %s ...\n", folder.c_str());
    fs::create_directories(folder + "/heldout");
    if (!synth::generateSet(folder, options, set) || !synth::generateSet(folder + "/heldout", heldOut, held)) {
        std::printf("cannot generate the set (are opencv-doc's sample images installed? scripts/bootstrap)\n");
        return 1;
    }
    const PackedMarks packed = packMarks(folder, set, options, 24, 24, 1, 0.08, vec);
    if (!packed.ok()) {
        std::printf("Brix Vestrel failed: %s\n", packed.output.c_str());
        return 1;
    }
    const int objects = packed.samples;
    std::printf("%d positives, %zu negative images of %dx%d; held out: %zu images with %d objects, %zu without\n",
                objects, set.negatives.size(), options.negativeSize.width, options.negativeSize.height,
                held.tests.size(), [&] {
                    int n = 0;
                    for (const auto& t : held.tests)
                        n += static_cast<int>(t.objects.size());
                    return n;
                }(),
                held.negatives.size());
    std::printf("load before: %s\n", loadAverage().c_str());
    std::fflush(stdout);

    const std::string data = folder + "/data";
    fs::remove_all(data);
    // The stage lines are shown as they come: a full run takes minutes.
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    double begin = 0;
    int stage = 0;
    std::string lastRow; // the stage table's last row: hit rate, false alarm, counts, threshold
    const auto show = [&](const std::string& line) {
        if (line.rfind("0.", 0) == 0 || line.rfind("1.", 0) == 0)
            lastRow = line;
        const std::string weak = " weak classifiers";
        if (line.rfind("Stage ", 0) == 0 && line.size() > weak.size() &&
            line.compare(line.size() - weak.size(), weak.size(), weak) == 0)
            std::printf("  hit rate, false alarm on the stage's samples: %s\n", lastRow.c_str());
        if (line == "<BEGIN>")
            begin = elapsed();
        else if (line == "<END>")
            std::printf("stage %d: %.2f s (%.0f s from the start)\n", ++stage, elapsed() - begin, elapsed());
        else if (line.rfind("<ACCEPTANCERATIO>", 0) == 0 || line.rfind("Negatives:", 0) == 0 ||
                 (line.rfind("Stage ", 0) == 0 && (line.find(" took ") != std::string::npos ||
                                                   line.find(" weak classifiers") != std::string::npos)) ||
                 line.rfind("Training ends:", 0) == 0)
            std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
        return false;
    };
    const ChildRun run = runChild(quellarProgram(),
                                  {"-safe", "1", "-acceptanceRatioBreakValue", "4.12e-5", "-maxWeakCount", "100",
                                   "-weightTrimRate", ".95", "-maxDepth", "1", "-bt", "GAB", "-featureType", "HAAR",
                                   "-data", data, "-vec", vec, "-bg", set.negativeListPath,
                                   "-minHitRate", ".999", "-numPos", "2000", "-numNeg", "4000",
                                   "-maxFalseAlarmRate", ".5", "-w", "24", "-h", "24", "-mode", "BASIC",
                                   "-precalcValBufSize", "4096", "-precalcIdxBufSize", "2048", "-numStages", "20"},
                                  show);
    std::printf("load after: %s\n", loadAverage().c_str());
    std::printf("exit %d, total %.1f s (%.1f min), peak memory %.0f MiB, processor time %.0f s (%.1f min "
                "spread over 8 cores: what a quiet machine approaches)\n",
                run.exitCode, run.seconds, run.seconds / 60., run.peakKiB / 1024.0, run.cpuSeconds,
                run.cpuSeconds / 8. / 60.);
    if (run.exitCode != 0) {
        std::printf("last line: %s\n", run.lines.empty() ? "" : run.lines.back().c_str());
        return 1;
    }
    std::printf("target: under 600 s on 8 cores\n");

    const std::string cascade = data + "/cascade.xml";
    const DetectionScore found = scoreDetection(cascade, held.tests);
    std::vector<synth::PlacedImage> empty;
    for (const std::string& path : held.negatives)
        empty.push_back(synth::PlacedImage{path, {}});
    const DetectionScore none = scoreDetection(cascade, empty);
    std::printf("held-out images with objects: %d of %d objects found (hit rate %.3f), %d false alarms on %d images "
                "(%.2f per image)\n",
                found.found, found.objects, found.foundShare(), found.falseHits, found.images,
                found.falseHitsPerImage());
    std::printf("held-out background images: %d false alarms on %d images (%.2f per image)\n", none.falseHits,
                none.images, none.falseHitsPerImage());
    return 0;
}

// "Brix Quellar" at the usual 24x24 window, run as the trainer runs it (a child process):
// time per stage (from its <BEGIN> and <END> lines), total, peak resident memory and cores;
// the first 3 stages again on one thread for the speed-up; then negative-mining throughput
// of Quellar's scan against OpenCV's own detector with the trained cascade.
// Run by hand: build/bench/quellar_bench [folder] (--help says more).
#include "bench/BenchArguments.h"
#include "tools/common/ToolProtocol.h"
#include "formats/cascade/CascadeXmlReader.h"
#include "formats/cascade/CascadeXmlWriter.h"
#include "tools/common/testing/ChildProcess.h"
#include "tools/quellar/NegativeMiner.h"
#include "tools/quellar/tests/TrainingFixture.h"
#include "tools/synth/Synth.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using toolcommon::testing::ChildRun;
using toolcommon::testing::runChild;
namespace protocol = toolcommon::protocol;
namespace option = toolcommon::protocol::option;

// Gives an option name a single leading dash, the form every option in quellarArguments takes.
std::string dashed(const char* name) { return std::string("-") + name; }

// Pairs each END line with the latest BEGIN before it, using the time each line arrived, so there
// is one duration per END line; a BEGIN at 3.0 s followed by an END at 7.5 s gives 4.5 s.
std::vector<double> stageTimes(const ChildRun& run)
{
    std::vector<double> times;
    // Starts at 0, so an END with no BEGIN before it would be measured from the child's start.
    double begin = 0;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& line = run.lines[i];
        const double at = run.lineSeconds[i];
        if (line == protocol::kBeginTag)
            begin = at;
        else if (line == protocol::kEndTag)
            times.push_back(at - begin);
    }
    return times;
}

// The phases of the first `stages` stages, summed from the lines that end them: positives,
// negatives, feature values, weak classifiers, cascade file.
constexpr int kPhases = 5;
// stagePhases expects the labels in exactly this order.
const char* const kPhaseNames[kPhases] = {"positives", "negatives", "feature values", "weak classifiers", "cascade file"};

// Reads `literal` and then a number from `text` at `at`; false when either is not there.
// from_chars, whose numbers never follow the locale.
bool readAfter(std::string_view text, std::size_t& at, std::string_view literal, double& value)
{
    // substr stops at the text's end, so a text too short for the literal yields a shorter piece
    // that simply differs and returns false.
    if (text.substr(at, literal.size()) != literal)
        return false;
    at += literal.size();
    const char* end = text.data() + text.size();
    // fixed format reads digits with an optional decimal point and no exponent; for "12.5 s" it
    // reads 12.5 and leaves next at the space.
    const auto [next, error] = std::from_chars(text.data() + at, end, value, std::chars_format::fixed);
    if (error != std::errc())
        return false;
    // Moving `at` past the number lets calls chain, each reading where the previous one stopped.
    at = static_cast<std::size_t>(next - text.data());
    return true;
}

// "Stage N took T s: positives a s, negatives b s, feature values c s, weak classifiers d s,
// cascade file e s." and whatever follows: N and the five phase times.
std::optional<std::pair<double, std::array<double, kPhases>>> stagePhases(std::string_view text)
{
    std::size_t at = 0;
    double stage = 0;
    double took = 0;
    std::array<double, kPhases> phases{};
    // For "Stage 3 took 4.2 s: ..." this reads stage 3 and took 4.2, leaving `at` on " s: ".
    if (!readAfter(text, at, "Stage ", stage) || !readAfter(text, at, " took ", took))
        return std::nullopt;
    for (int p = 0; p < kPhases; ++p) {
        // The first label follows the stage total with " s: ", the later ones follow the previous
        // phase with " s, "; for p = 1 the expected text is " s, negatives ".
        const std::string label = std::string(p == 0 ? " s: " : " s, ") + kPhaseNames[p] + " ";
        if (!readAfter(text, at, label, phases[static_cast<std::size_t>(p)]))
            return std::nullopt;
    }
    // Only the closing " s." is checked; anything after it is allowed.
    if (text.substr(at, 3) != " s.")
        return std::nullopt;
    return std::make_pair(stage, phases);
}

// "Stage N: M weak classifiers", the whole line.
bool isStageSummary(std::string_view text)
{
    std::size_t at = 0;
    double stage = 0;
    double count = 0;
    // Unlike stagePhases, this requires the line to end right after " weak classifiers".
    return readAfter(text, at, "Stage ", stage) && readAfter(text, at, ": ", count) &&
           text.substr(at) == " weak classifiers";
}

// Sums each phase over lines whose stage number is at most `stages`, so the ten-stage run can be
// compared with the three-stage run over the same first stages; lines that do not parse are
// skipped.
std::array<double, kPhases> phaseTimes(const ChildRun& run, std::size_t stages)
{
    std::array<double, kPhases> sums{};
    for (const std::string& text : run.lines) {
        const auto parsed = stagePhases(text);
        if (!parsed || parsed->first > static_cast<double>(stages))
            continue;
        for (std::size_t p = 0; p < sums.size(); ++p)
            sums[p] += parsed->second[p];
    }
    return sums;
}

std::vector<std::string> quellarArguments(const std::string& data, const std::string& vec, const std::string& bg,
                                          int stages, int threads)
{
    // Only the output folder, stage count and thread count differ between the two runs; the rest
    // stays fixed so their stage times are comparable.
    std::vector<std::string> arguments = {dashed(option::kData),        data,
                                          dashed(option::kVec),         vec,
                                          dashed(option::kBg),          bg,
                                          dashed(option::kWidth),       "24",
                                          dashed(option::kHeight),      "24",
                                          dashed(option::kNumPos),      "1000",
                                          dashed(option::kNumNeg),      "2000",
                                          dashed(option::kNumStages),   std::to_string(stages),
                                          dashed(option::kFeatureType), protocol::kFeatureHaar,
                                          dashed(option::kMode),        protocol::kModeBasic,
                                          dashed(option::kBoostType),   protocol::kBoostGentle,
                                          dashed(option::kMaxDepth),    "1"};
    // With 0 the option is left out and the trainer chooses its own thread count.
    if (threads > 0) {
        arguments.push_back(dashed(option::kNumThreads));
        arguments.push_back(std::to_string(threads));
    }
    return arguments;
}

// Two stages that accept every window: with 0 neighbours and reject levels off, the detector
// reports every position it visits.
cascade::CascadeModel acceptEverything()
{
    cascade::CascadeModel model;
    model.featureType = cascade::FeatureType::Lbp;
    model.parameters.mode = protocol::kModeBasic;
    model.lbpFeatures = {cascade::LbpFeature{0, 0, 8, 8}};
    for (int s = 0; s < 2; ++s)
        model.stages.push_back(cascade::Stage{-1.f, {cascade::makeLbpStump(0, cascade::LbpSubset{}, 0.f, 0.f)}});
    return model;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Usage usage{
        "quellar_bench",
        "Times Brix Quellar's training at 24x24 (10 stages, then 3 on one thread for the speed-up) and its "
        "negative mining against OpenCV's detector, on a generated set.",
        {bench::Argument::text("folder",
                               "where the set is generated, or taken from when its positives.vec is there from an "
                               "earlier run; the trainings write data/ and data1/ in it, replacing them",
                               "a fresh temporary folder, removed at the end")}};
    // When startInFolder hands back an exit code, main stops with it; otherwise folder() names
    // where the set lives.
    const bench::FolderStart setUp = bench::startInFolder(usage, argc, argv);
    if (setUp.exitCode)
        return *setUp.exitCode;
    const std::string& folder = setUp.folder();
    const std::string quellar = toolcommon::testing::quellarProgram();
    // hardware_concurrency can return 0 when the count is unknown; the printed targets then come
    // out as 0.
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("cores: %u\n", cores);

    // 1000 positives (about 670 images with 1-2 objects) and 300 negative images of 320x240.
    synth::SynthOptions options;
    options.seed = 24;
    options.positives = 680;
    options.negatives = 300;
    synth::SynthSet set;
    const std::string vec = folder + "/positives.vec";
    // An existing positives.vec means the set from an earlier run is reused, and its negatives.txt
    // is expected next to it.
    if (!fs::exists(vec)) {
        std::printf("generating the set in %s ...\n", folder.c_str());
        // Each object marked once, exactly where it was pasted.
        if (!synth::generateSet(folder, options, set) ||
            !quellar::testing::packMarks(folder, set, options, 24, 24, 1, 0., vec).ok())
            return 1;
    }
    const std::string negatives = folder + "/negatives.txt";

    const std::string data = folder + "/data";
    // Cleared so nothing from an earlier run is left in the output folder.
    fs::remove_all(data);
    const ChildRun full = runChild(quellar, quellarArguments(data, vec, negatives, 10, 0));
    const auto times = stageTimes(full);
    double total = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
        std::printf("stage %zu: %.2f s\n", k + 1, times[k]);
        total += times[k];
    }
    // Counts summary lines, that is finished stages, which can be fewer than stages begun when the
    // run ends early.
    int trained = 0;
    for (const std::string& line : full.lines)
        trained += isStageSummary(line) ? 1 : 0;
    std::printf("exit %d, %d stages trained (%zu begun), total %.2f s (run %.2f s), average %.2f s per stage, "
                "peak memory %.0f MiB (caps 2048 MiB + 512)\n",
                full.exitCode, trained, times.size(), total, full.seconds, times.empty() ? 0. : total / times.size(),
                full.peakKiB / 1024.0);
    for (const std::string& line : full.lines)
        if (line.rfind("Training ends:", 0) == 0)
            std::printf("%s\n", line.c_str());
    // For example, an average of 6 s on 8 cores gives 48 s against the 120 s target.
    std::printf("target: average stage time x %u threads <= 120 s: %.1f s\n", cores,
                times.empty() ? 0. : total / times.size() * cores);
    if (full.exitCode != 0 && !full.lines.empty())
        std::printf("last line: %s\n", full.lines.back().c_str());

    // A separate folder keeps data/cascade.xml from the full run for the mining test below.
    const std::string single = folder + "/data1";
    fs::remove_all(single);
    const ChildRun one = runChild(quellar, quellarArguments(single, vec, negatives, 3, 1));
    const auto oneTimes = stageTimes(one);
    double oneTotal = 0, manyTotal = 0;
    // Sums only stages both runs have, so if the full run stopped after 2 stages, just 2 are
    // compared.
    for (std::size_t k = 0; k < oneTimes.size() && k < times.size(); ++k) {
        oneTotal += oneTimes[k];
        manyTotal += times[k];
    }
    std::printf("first %zu stages: %.2f s on 1 thread, %.2f s on %u: speed-up %.2f (target >= %.1f)\n",
                oneTimes.size(), oneTotal, manyTotal, cores, manyTotal > 0 ? oneTotal / manyTotal : 0.,
                0.7 * std::min(cores, 8u));
    // Both sums use the single-thread run's stage count, so each phase covers the same stages.
    const auto onePhases = phaseTimes(one, oneTimes.size());
    const auto manyPhases = phaseTimes(full, oneTimes.size());
    for (int p = 0; p < kPhases; ++p) {
        const double a = onePhases[static_cast<std::size_t>(p)], b = manyPhases[static_cast<std::size_t>(p)];
        std::printf("  %-16s %8.2f s on 1 thread, %8.2f s on %u: speed-up %.2f\n", kPhaseNames[p], a, b, cores,
                    b > 0 ? a / b : 0.);
    }

    // Mining throughput with the trained cascade on 200 negative images of 640x480.
    cascade::CascadeModel trainedCascade;
    std::string error;
    // Without the trained cascade there is nothing to mine with, so the bench ends with exit 1.
    if (!cascade::readCascade(data + "/cascade.xml", trainedCascade, error)) {
        std::printf("no cascade: %s\n", error.c_str());
        return 1;
    }
    std::vector<cv::Mat> images;
    for (int i = 0; i < 200; ++i)
        images.push_back(synth::background(9000 + i, cv::Size(640, 480)));
    const int threads = static_cast<int>(cores);
    // The detector and scanAllWindows below get the same thread count.
    cv::setNumThreads(threads);
    cv::CascadeClassifier detector;
    detector.load(data + "/cascade.xml");
    std::vector<cv::Rect> objects;
    std::size_t detectorReported = 0;
    auto start = Clock::now();
    for (const cv::Mat& image : images) {
        // Scale step 1.1 and 0 neighbours, so raw detections are reported without grouping.
        detector.detectMultiScale(image, objects, 1.1, 0);
        detectorReported += objects.size();
    }
    // Only detection is timed; loading the cascade happened before start.
    const double detectorSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    const auto begin = Clock::now();
    const quellar::ScanCounts scanned = quellar::scanAllWindows(trainedCascade, images, threads);
    const double gridSeconds = std::chrono::duration<double>(Clock::now() - begin).count();

    // The positions the detector visits, counted with a cascade that accepts them all.
    const std::string everything = folder + "/everything.xml";
    cascade::writeCascade(acceptEverything(), everything, error);
    cv::CascadeClassifier counter;
    counter.load(everything);
    // With the accept-everything cascade and 0 neighbours, the number of reported rectangles is
    // the number of positions the detector visits on one image.
    counter.detectMultiScale(images[0], objects, 1.1, 0);
    const std::size_t detectorPositions = objects.size();
    // The same cascade on one thread counts the windows Quellar's scan visits on the same image,
    // for comparison with detectorPositions.
    const std::uint64_t ourPositions = quellar::scanAllWindows(acceptEverything(), {images[0]}, 1).windows;

    std::printf("detector: %.1f images/s covering %zu positions per 640x480 image (%zu reported)\n",
                images.size() / detectorSeconds, detectorPositions, detectorReported);
    std::printf("quellar scan: %.1f images/s covering %llu positions per image (%llu reported), ratio of images "
                "per second %.2f (target >= 0.5)\n",
                images.size() / gridSeconds, static_cast<unsigned long long>(ourPositions),
                static_cast<unsigned long long>(scanned.accepted), detectorSeconds / gridSeconds);
    return 0;
}

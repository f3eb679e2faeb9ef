/*
 * Builds generated training data for the trainer's tests, runs the trainer and scores the cascade
 * it writes. makeTrainingSet generates a synth set into a folder, then packMarks writes a jittered
 * mark list beside it and runs the packing child program, which turns the marks into the .vec
 * named in the TrainingSet. quellarArguments lays the test's overrides over a fixed default
 * argument list, and runQuellar runs trainCascade in this process, collecting its lines.
 * scoreDetection then loads the cascade from the data folder with OpenCV and counts the held-out
 * objects found and the false hits, so the calls go in that order.
 */
#include "TrainingFixture.h"

#include "tools/quellar/CascadeTraining.h"
#include "formats/PositiveList.h"
#include "tools/common/testing/ChildProcess.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <stdexcept>

namespace quellar::testing {

using toolcommon::testing::ChildRun;
using toolcommon::testing::runChild;
using toolcommon::testing::vestrelProgram;

PackedMarks packMarks(const std::string& folder, const synth::SynthSet& set, const synth::SynthOptions& options,
                      int width, int height, int copies, double jitter, const std::string& vecPath)
{
    PackedMarks packed;
    // The mark count is read from packed.samples after this call and passed as -num, so the child
    // packs as many samples as the list holds.
    const std::string list = synth::jitteredMarkList(set, options, copies, jitter, packed.samples);
    const std::string listPath = folder + "/marked.txt";
    writeTextFile(listPath, list);
    const ChildRun vestrel = runChild(vestrelProgram(), {"-safe", "1", "-num", std::to_string(packed.samples), "-info",
                                                         listPath, "-vec", vecPath, "-bg", set.negativeListPath, "-w",
                                                         std::to_string(width), "-h", std::to_string(height)});
    // A failed child does not throw here; the caller checks ok() and can report the child's
    // output.
    packed.exitCode = vestrel.exitCode;
    packed.output = vestrel.output;
    return packed;
}

TrainingSet makeTrainingSet(const std::string& folder, const synth::SynthOptions& options, int width, int height,
                            int copies, double jitter)
{
    TrainingSet set;
    if (!synth::generateSet(folder, options, set.synth))
        throw std::runtime_error("cannot generate the synth set");
    set.vecPath = folder + "/marked.vec";
    const PackedMarks packed = packMarks(folder, set.synth, options, width, height, copies, jitter, set.vecPath);
    // The child's output is put into the message, since it is the only account of why packing
    // failed.
    if (!packed.ok())
        throw std::runtime_error("Brix Vestrel failed: " + packed.output);
    set.samples = packed.samples;
    return set;
}

std::vector<std::string> quellarArguments(const std::string& data, const std::string& vec, const std::string& bg,
                                          const std::vector<std::pair<std::string, std::string>>& overrides)
{
    // Overrides replace a default in place, so the argument order stays fixed; names not listed
    // here are appended. For example, {"-maxDepth", "2"} turns the "1" into "2", while
    // {"-numStages", "20"} is added at the end.
    std::vector<std::pair<std::string, std::string>> options = {
        {"-safe", "1"},           {"-acceptanceRatioBreakValue", "4.12e-5"}, {"-maxWeakCount", "100"},
        {"-weightTrimRate", ".95"}, {"-maxDepth", "1"},                      {"-bt", "GAB"},
        {"-featureType", "HAAR"}, {"-data", data},                           {"-vec", vec},
        {"-bg", bg},              {"-minHitRate", ".999"},                   {"-numPos", "100"},
        {"-numNeg", "100"},       {"-maxFalseAlarmRate", ".3"},              {"-w", "16"},
        {"-h", "16"},             {"-mode", "ALL"},                          {"-precalcValBufSize", "1024"},
        {"-precalcIdxBufSize", "1024"}};
    for (const auto& change : overrides) {
        // Named references, not a structured binding: the lambda below captures the name.
        const std::string& name = change.first;
        const std::string& value = change.second;
        if (name.empty())
            continue;
        // Overrides are applied in order, so if one name is given twice, the later value wins.
        const auto it = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
        if (it != options.end())
            it->second = value;
        else
            options.emplace_back(name, value);
    }
    std::vector<std::string> arguments;
    // The pairs are flattened to name, value, name, value, as on a command line.
    for (const auto& [name, value] : options) {
        arguments.push_back(name);
        arguments.push_back(value);
    }
    return arguments;
}

DetectionScore scoreDetection(const std::string& cascadePath, const std::vector<synth::PlacedImage>& tests)
{
    DetectionScore score;
    cv::CascadeClassifier classifier;
    if (!classifier.load(cascadePath))
        throw std::runtime_error("OpenCV cannot load " + cascadePath);
    for (const synth::PlacedImage& placed : tests) {
        const cv::Mat grey = cv::imread(placed.path, cv::IMREAD_GRAYSCALE);
        std::vector<cv::Rect> rects;
        std::vector<int> levels;
        std::vector<double> weights;
        // Scale step 1.05, at least 2 neighbours, no size limits, and the overload with reject
        // levels on. The levels and weights it fills are not used in the score.
        classifier.detectMultiScale(grey, rects, levels, weights, 1.05, 2, 0, cv::Size(), cv::Size(), true);
        // A detection counts as a match once it overlaps any object well enough; one detection may
        // match several objects.
        std::vector<bool> matched(rects.size(), false);
        for (const cv::Rect& object : placed.objects) {
            bool found = false;
            for (std::size_t i = 0; i < rects.size(); ++i) {
                // Example: a 20x20 detection 5 pixels to the side of a 20x20 object overlaps 300,
                // and the union is 400 + 400 - 300 = 500, so IoU is 0.6 and the object is found.
                // At 10 pixels the IoU is 200 / 600, which misses.
                const double overlap = (rects[i] & object).area();
                const double iou = overlap / (rects[i].area() + object.area() - overlap);
                if (iou >= 0.5) {
                    matched[i] = true;
                    found = true;
                }
            }
            // An object counts once however many detections match it.
            score.found += found ? 1 : 0;
            ++score.objects;
        }
        // Each detection that matched no object on this image is a false hit.
        score.falseHits += static_cast<int>(std::count(matched.begin(), matched.end(), false));
        ++score.images;
    }
    return score;
}

bool RunOutput::has(const std::string& line) const
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool RunOutput::hasPrefix(const std::string& prefix) const
{
    // rfind(prefix, 0) == 0 tests whether the line starts with the prefix.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

RunOutput runQuellar(const std::vector<std::string>& arguments)
{
    RunOutput output;
    // Each line the trainer reports is appended in the order it is reported, and the trainer's
    // return value becomes the exit code.
    output.exitCode = trainCascade(arguments, [&output](const std::string& line) { output.lines.push_back(line); });
    return output;
}

} // namespace quellar::testing

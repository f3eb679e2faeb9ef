// Generated training sets for the trainer's tests: a tools/synth set, its positives packed
// into a .vec file, and the detection check on the held-out images.
#pragma once

#include "TestImages.h"

#include "tools/synth/Synth.h"

#include <string>
#include <vector>

namespace quellar::testing {

struct TrainingSet {
    synth::SynthSet synth;
    std::string vecPath;
    int samples = 0;
};

// Marks every object of a set generated into `folder` `copies` times with rectangles jittered by
// up to `jitter` of its size (the list <folder>/marked.txt) and packs the marks into a w x h
// .vec at `vecPath` with Brix Vestrel, as the trainer runs it.
struct PackedMarks {
    int samples = 0;   // the marks
    int exitCode = -1; // Brix Vestrel's
    std::string output;
    bool ok() const { return exitCode == 0; }
};
PackedMarks packMarks(const std::string& folder, const synth::SynthSet& set, const synth::SynthOptions& options,
                      int width, int height, int copies, double jitter, const std::string& vecPath);

// Generates the set into `folder` and packs its marks (packMarks) into <folder>/marked.vec.
TrainingSet makeTrainingSet(const std::string& folder, const synth::SynthOptions& options, int width, int height,
                            int copies = 1, double jitter = 0.);

// The argument list the trainer passes, with the given overrides (option name -> value);
// an override with an empty name adds nothing.
std::vector<std::string> quellarArguments(const std::string& data, const std::string& vec, const std::string& bg,
                                          const std::vector<std::pair<std::string, std::string>>& overrides);

struct DetectionScore {
    int objects = 0;
    int found = 0;
    int falseHits = 0;
    int images = 0;
    double foundShare() const { return objects ? static_cast<double>(found) / objects : 0.; }
    double falseHitsPerImage() const { return images ? static_cast<double>(falseHits) / images : 0.; }
};

// Runs OpenCV's detector as the analyzers call it (scale 1.05, 2 neighbours, reject levels on)
// on every held-out image; a detection with IoU >= 0.5 finds an object, any other is a false hit.
DetectionScore scoreDetection(const std::string& cascadePath, const std::vector<synth::PlacedImage>& tests);

// Runs the training in this process and returns the output lines and the exit code.
struct RunOutput {
    int exitCode = -1;
    std::vector<std::string> lines;
    bool has(const std::string& line) const;
    bool hasPrefix(const std::string& prefix) const;
};
RunOutput runQuellar(const std::vector<std::string>& arguments);

} // namespace quellar::testing

#pragma once
// A deterministic generator of training and test images for the tools' tests and
// benchmarks: textured grey backgrounds, one fixed asymmetric object pattern pasted at
// random places and sizes, and the lists the trainer reads. The same options (seed
// included) give the same bytes on every run.
#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

struct SynthOptions {
    std::uint64_t seed = 1;
    // The object's aspect: its width and height in pattern units (24 x 24 is square).
    cv::Size patternAspect{24, 24};
    int positives = 20;             // positive images, 1 or 2 objects each
    int negatives = 10;             // background images without the object
    int tests = 0;                  // held-out images, 1 or 2 objects each
    cv::Size positiveSize{160, 120};
    cv::Size negativeSize{320, 240};
    cv::Size testSize{320, 240};
    int minObjectWidth = 24;        // pasted object widths, in pixels
    int maxObjectWidth = 48;
    bool jpeg = false;              // JPEG (quality 95) instead of PNG
};

// One generated image and the exact rectangles of the objects pasted into it.
struct PlacedImage {
    std::string path;
    std::vector<cv::Rect> objects;
};

struct SynthSet {
    std::string positiveListPath;     // <folder>/positives.txt
    std::string negativeListPath;     // <folder>/negatives.txt
    std::string truthListPath;        // <folder>/truth.txt
    std::string positiveList;         // positive sample list (path,  n  x y w h ...)
    std::string negativeList;         // one path per line, CR LF
    std::string truthList;            // held-out images, in the positive-list format
    std::vector<PlacedImage> positives;
    std::vector<std::string> negatives;
    std::vector<PlacedImage> tests;
};

// A textured grey background (blurred noise, rectangles, discs and lines); never flat.
cv::Mat background(std::uint64_t seed, cv::Size size);
// The object pattern drawn at the given size (8-bit grey).
cv::Mat pattern(cv::Size size);

// Writes the images and the three lists into `folder` (which must exist) and returns what
// was written. Empty lists are written for empty parts. Fails (empty paths) when a file
// cannot be written.
bool generateSet(const std::string& folder, const SynthOptions& options, SynthSet& set);

// The operator's marks of the positives: each object `copies` times, shifted and scaled by
// up to `jitter` of its size (a rectangle marked by hand is never pixel-exact), as a
// positive list. `samples` receives the number of marks.
std::string jitteredMarkList(const SynthSet& set, const SynthOptions& options, int copies, double jitter,
                             int& samples);

} // namespace synth

#pragma once
// A deterministic generator of training and test images for the tools' tests and
// benchmarks: textured grey backgrounds, one fixed asymmetric object pattern pasted at
// random places and sizes, and the lists the trainer reads. The same options (seed
// included) give the same bytes on every run. For full-size trainings it can also draw on
// photos, vary each object and fill the negatives with look-alikes.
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

    // A harder, more real-looking set for full-size trainings. The defaults leave every image
    // exactly as it is without them.
    // Grey photos the backgrounds are cut from: a random part of one, scaled, perhaps mirrored,
    // its brightness and contrast changed and the synthetic texture mixed in. Empty: the
    // synthetic texture alone.
    std::vector<std::string> photos;
    // 0 to 1: how far each pasted object departs from the fixed pattern: its parts' places,
    // sizes and greys, a surface texture, uneven light, contrast, blur, noise and a slight turn.
    double objectVariation = 0.;
    // Look-alikes pasted into every negative and test image (never over an object): parts of
    // the pattern, its mirror images, its inverse, its parts rearranged. None is the object.
    int lookAlikes = 0;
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

// One object as objectVariation draws it (0: the pattern itself), before it is lit, blurred
// and turned into place. The same seed gives the same image.
cv::Mat variedPattern(cv::Size size, std::uint64_t seed, double variation);

// What a look-alike can be; none of them is the object pattern.
enum class LookAlike {
    Mirrored,    // the object mirrored left to right
    UpsideDown,  // mirrored top to bottom
    Turned,      // turned half round
    Inverted,    // dark and bright swapped
    Parts,       // one or two of its four parts, the others left out
    Rearranged,  // all its parts, the disc moved to the right half
};
inline constexpr int kLookAlikeKinds = 6;
cv::Mat lookAlike(LookAlike kind, cv::Size size, std::uint64_t seed, double variation);

// Writes the images and the three lists into `folder` (which must exist) and returns what
// was written. Empty lists are written for empty parts. Fails (empty paths) when a file
// cannot be written.
bool generateSet(const std::string& folder, const SynthOptions& options, SynthSet& set);

// The operator's marks of the positives: each object `copies` times, shifted and scaled by
// up to `jitter` of its size (a rectangle marked by hand is never pixel-exact), as a
// positive list. `samples` receives the number of marks.
std::string jitteredMarkList(const SynthSet& set, const SynthOptions& options, int copies, double jitter,
                             int& samples);

// The test image of the .vec fixture script: pixel (x, y) is (3(x + dx) + 7(y + dy)) & 0xFF.
cv::Mat formulaImage(int width, int height, int dx = 0, int dy = 0);

// A positive list holding every kind of row the list's readers must handle, for samples of
// 6 x 4: two exact regions, an unannotated image of exactly 6 x 4, a missing image, a row
// without a path, an empty line, a file that is no image, regions that shrink, lie partly or
// wholly outside or leave 2 x 2, a row without objects, a 16-bit and a four-channel image;
// CR LF ends at first, LF later, no end at the last line. Writes `<folder>/list/pos list.txt`
// and its images in `<folder>/list/img/` (a.png is formulaImage(40, 30)); `folder` must
// exist. Eight samples can be made of it. The list's path, or "" when a file cannot be
// written.
std::string writeOddPositiveList(const std::string& folder);

} // namespace synth

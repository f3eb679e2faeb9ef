// Small deterministic images and cascade files for the model tests.
#pragma once

#include "formats/cascade/CascadeModel.h"

#include <opencv2/core.hpp>

#include <string>

namespace quellar::testing {

// A grey textured image from the shared test-data generator.
cv::Mat texturedImage(int width, int height, unsigned seed);

// A copy with `count` flat and nearly flat (every other one rippled by 0-3 grey levels)
// patches painted in: Haar windows there are refused before any stage.
cv::Mat withFlatPatches(const cv::Mat& image, unsigned seed, int count, cv::Size size);

// The text of a cascade file cut after its k-th stage: the stages section is closed after
// the k-th top-level <_> and the rest (features) is kept. A plain text cut, independent of
// the reader under test.
std::string cutAfterStage(const std::string& cascadeText, int k);

std::string readTextFile(const std::string& path);
void writeTextFile(const std::string& path, const std::string& text);

// The Debian cascade of that file name (haarcascades or lbpcascades folder).
std::string debianCascade(const std::string& fileName);

} // namespace quellar::testing

namespace quellar::testing {

// Our evaluator against OpenCV's detector on `count` windows of exactly the cascade's size,
// cut from a textured image, or from `source` when given (with flat and nearly flat patches
// added), and smaller copies of it. OpenCV sees each window alone, so it tests one position.
struct Agreement {
    int accepted = 0;
    int rejected = 0;
    int disagreements = 0;
    int weightMismatches = 0; // accepted by both, level weight and last stage sum more than 1e-5 apart
    std::string firstDisagreement;
};
Agreement compareWithOpenCv(const std::string& cascadePath, const cascade::CascadeModel& model, int count, unsigned seed,
                            const cv::Mat& source = cv::Mat());

// A fresh folder under the test's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace quellar::testing

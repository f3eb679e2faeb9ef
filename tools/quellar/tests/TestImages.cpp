/*
 * Builds deterministic test images and cascade files, and compares the cascade evaluator with
 * OpenCV's own detector. A synthetic texture gets flat patches painted in. It is then cut into
 * windows of exactly the cascade's size, at full size and at reduced scales. Each window goes
 * through both detectors and the outcomes are tallied. The text helpers write truncated cascade
 * files, which TempFolder holds until it is destroyed.
 */
#include "TestImages.h"

#include "tools/quellar/CascadeEvaluator.h"
#include "tools/synth/Synth.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quellar::testing {

cv::Mat texturedImage(int width, int height, unsigned seed)
{
    return synth::background(seed, cv::Size(width, height));
}

cv::Mat withFlatPatches(const cv::Mat& image, unsigned seed, int count, cv::Size size)
{
    cv::Mat painted = image.clone();
    cv::RNG rng(seed);
    for (int i = 0; i < count; ++i) {
        // uniform's upper bound is exclusive, so x stays at most cols minus width minus one and
        // the patch lies inside the image.
        const int x = rng.uniform(0, painted.cols - size.width);
        const int y = rng.uniform(0, painted.rows - size.height);
        const cv::Rect patch(cv::Point(x, y), size);
        painted(patch).setTo(cv::Scalar(rng.uniform(0, 256)));
        // Odd-numbered patches get noise of 0 to 3 added, with saturation, making them nearly
        // flat. Even-numbered patches stay one grey level.
        if (i % 2 == 1) {
            cv::Mat ripple(patch.size(), CV_8UC1);
            rng.fill(ripple, cv::RNG::UNIFORM, 0, 4);
            painted(patch) += ripple;
        }
    }
    return painted;
}

namespace {

// The source image for a case: texture with flat and nearly flat patches for the variance rule.
cv::Mat agreementImage(unsigned seed, const cv::Mat& source)
{
    // Patch placement uses seed+7 rather than seed, so every seed gives the same six 110x75
    // patches on every run.
    return withFlatPatches(source.empty() ? texturedImage(640, 480, seed) : source, seed + 7, 6, cv::Size(110, 75));
}

// Windows of exactly the cascade's size, cut at scattered places of the image and of smaller
// copies of it, so features see both fine and coarse texture.
std::vector<cv::Mat> agreementWindows(const cv::Mat& image, cv::Size window, int count, unsigned seed)
{
    std::vector<cv::Mat> levels{image};
    for (double scale : {0.7, 0.5, 0.35}) {
        cv::Mat smaller;
        cv::resize(image, smaller, cv::Size(), scale, scale, cv::INTER_LINEAR);
        // Levels smaller than the window are dropped. For example, 640x480 at 0.35 is 224x168,
        // which is kept for a 24x24 window.
        if (smaller.cols >= window.width && smaller.rows >= window.height)
            levels.push_back(smaller);
    }
    cv::RNG rng(seed);
    std::vector<cv::Mat> windows;
    for (int i = 0; i < count; ++i) {
        const cv::Mat& level = levels[i % levels.size()];
        // The +1 lets the window touch the right edge. For a 224-wide level and a 24-wide window,
        // x runs from 0 to 200.
        const int x = rng.uniform(0, level.cols - window.width + 1);
        const int y = rng.uniform(0, level.rows - window.height + 1);
        // Cloning detaches each window from its level, so OpenCV sees a standalone image.
        windows.push_back(level(cv::Rect(cv::Point(x, y), window)).clone());
    }
    return windows;
}

} // namespace

Agreement compareWithOpenCv(const std::string& cascadePath, const cascade::CascadeModel& model, int count, unsigned seed,
                            const cv::Mat& source)
{
    Agreement result;
    cv::CascadeClassifier opencv;
    if (!opencv.load(cascadePath)) {
        // A failed load counts every window as a disagreement, so a caller checking for zero
        // disagreements fails.
        result.disagreements = count;
        result.firstDisagreement = "OpenCV cannot load " + cascadePath;
        return result;
    }
    const cv::Size window(model.width, model.height);
    const auto windows = agreementWindows(agreementImage(seed, source), window, count, 99);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        std::vector<cv::Rect> rects;
        std::vector<int> levels;
        std::vector<double> weights;
        // minNeighbors 0 disables grouping, and outputRejectLevels fills weights per rect. More
        // than one rect is treated as a disagreement below.
        opencv.detectMultiScale(windows[i], rects, levels, weights, 1.1, 0, 0, cv::Size(), cv::Size(), true);
        const WindowResult ours = evaluateWindow(model, windows[i], 0, 0);
        const bool theirs = !rects.empty();
        if (theirs != ours.accepted || rects.size() > 1) {
            if (result.disagreements++ == 0)
                result.firstDisagreement = "window " + std::to_string(i) + ": OpenCV found " +
                                           std::to_string(rects.size()) + ", ours " +
                                           (ours.accepted ? "accepts" : "rejects");
            continue;
        }
        if (theirs) {
            ++result.accepted;
            // Only the first weight is compared, with a 1e-5 tolerance against the evaluator's
            // last stage sum.
            if (std::abs(weights[0] - ours.lastStageSum) > 1e-5)
                ++result.weightMismatches;
        } else {
            ++result.rejected;
        }
    }
    return result;
}

// Scans only between <stages> and </stages>, tracking nesting depth of <_> tags. Every return to
// depth zero ends one stage.
std::string cutAfterStage(const std::string& text, int k)
{
    const std::string open = "<stages>", close = "</stages>";
    const auto start = text.find(open);
    const auto end = text.find(close);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("no stages section");
    int depth = 0, closed = 0;
    std::size_t pos = start + open.size();
    while (pos < end) {
        const auto next = text.find('<', pos);
        if (next == std::string::npos || next >= end)
            break;
        if (text.compare(next, 3, "<_>") == 0) {
            ++depth;
            pos = next + 3;
        } else if (text.compare(next, 4, "</_>") == 0) {
            --depth;
            pos = next + 4;
            // The k-th top-level close keeps the text up to here, re-adds </stages>, and appends
            // everything after the original close. With k of zero or less this never matches, so
            // it throws.
            if (depth == 0 && ++closed == k)
                return text.substr(0, pos) + close + text.substr(end + close.size());
        } else {
            pos = next + 1;
        }
    }
    throw std::runtime_error("fewer stages than asked for");
}

std::string readTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeTextFile(const std::string& path, const std::string& text)
{
    // Truncates any existing file. The stream state is checked only after writing, catching both
    // open and write failures.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string debianCascade(const std::string& fileName)
{
    // rfind at position 0 is a prefix test: names beginning with "lbp" go to lbpcascades, all
    // others to haarcascades.
    const std::string folder = fileName.rfind("lbp", 0) == 0 ? "/lbpcascades/" : "/haarcascades/";
    return std::string(VORANDEL_OPENCV_DATA_DIR) + folder + fileName;
}

} // namespace quellar::testing

#include <cstdlib>
#include <filesystem>

namespace quellar::testing {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quellar-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the buffer in place, so pattern then names the created
    // folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; failures to remove are ignored.
    std::filesystem::remove_all(path_, ec);
}

} // namespace quellar::testing

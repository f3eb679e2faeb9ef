#include "tools/synth/Synth.h"

#include "formats/PositiveList.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace synth {
namespace {

// splitmix64: a small generator whose output is fixed by its seed on every platform, so
// the data does not depend on a library's distribution code.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    int between(int low, int high)
    {
        if (high <= low)
            return low;
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    double between(double low, double high) { return low + (high - low) * unit(); }

private:
    std::uint64_t m_state;
};

std::uint64_t mix(std::uint64_t seed, std::uint64_t stream)
{
    return Random(seed * 0x100000001B3ULL + stream).next();
}

// Noise of a fixed seed, uniform in [-amplitude, amplitude], added to a float image.
void addNoise(cv::Mat& image, Random& random, double amplitude)
{
    for (int r = 0; r < image.rows; ++r) {
        auto* row = image.ptr<float>(r);
        for (int c = 0; c < image.cols; ++c)
            row[c] += static_cast<float>(random.between(-amplitude, amplitude));
    }
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

bool writeImage(const std::string& path, const cv::Mat& image, bool jpeg)
{
    try {
        if (jpeg)
            return cv::imwrite(path, image, {cv::IMWRITE_JPEG_QUALITY, 95});
        return cv::imwrite(path, image);
    } catch (const cv::Exception&) {
        return false;
    }
}

// Pastes 1 or 2 objects that do not overlap; returns their rectangles.
std::vector<cv::Rect> pasteObjects(cv::Mat& image, Random& random, const SynthOptions& options)
{
    const int wanted = random.between(1, 2);
    std::vector<cv::Rect> placed;
    const double aspect = static_cast<double>(options.patternAspect.height) / options.patternAspect.width;
    for (int attempt = 0; attempt < 50 && static_cast<int>(placed.size()) < wanted; ++attempt) {
        const int maxWidth = std::min(options.maxObjectWidth, image.cols);
        const int width = random.between(std::min(options.minObjectWidth, maxWidth), maxWidth);
        const int height = std::max(1, static_cast<int>(width * aspect + 0.5));
        if (height > image.rows)
            continue;
        const cv::Rect rect(random.between(0, image.cols - width), random.between(0, image.rows - height), width,
                            height);
        const bool overlaps = std::any_of(placed.begin(), placed.end(),
                                          [&](const cv::Rect& other) { return (rect & other).area() > 0; });
        if (overlaps)
            continue;
        cv::Mat object;
        pattern(rect.size()).convertTo(object, CV_32F);
        const double contrast = random.between(0.85, 1.15);
        const double brightness = random.between(-20.0, 20.0);
        object = (object - 128.0) * contrast + 128.0 + brightness;
        addNoise(object, random, 6.0);
        object.convertTo(image(rect), CV_8U);
        placed.push_back(rect);
    }
    return placed;
}

std::string imageName(const char* kind, int index, bool jpeg)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%04d.%s", kind, index, jpeg ? "jpg" : "png");
    return name;
}

std::string listLine(const PlacedImage& image)
{
    std::vector<positivelist::Region> regions;
    for (const auto& r : image.objects)
        regions.push_back({r.x, r.y, r.width, r.height});
    return positivelist::buildLine(image.path, positivelist::markingText(regions));
}

} // namespace

cv::Mat background(std::uint64_t seed, cv::Size size)
{
    Random random(seed);
    cv::Mat noise(size, CV_32F, cv::Scalar(0));
    addNoise(noise, random, 60.0);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    cv::Mat canvas(size, CV_8U, cv::Scalar(random.between(70, 180)));
    const int shapes = 6 + (size.area() / 6000);
    for (int i = 0; i < shapes; ++i) {
        const cv::Scalar grey(random.between(20, 235));
        const cv::Point a(random.between(0, size.width - 1), random.between(0, size.height - 1));
        const cv::Point b(random.between(0, size.width - 1), random.between(0, size.height - 1));
        switch (random.between(0, 2)) {
        case 0:
            cv::rectangle(canvas, a, b, grey, random.between(0, 1) ? cv::FILLED : 2);
            break;
        case 1:
            cv::circle(canvas, a, random.between(3, std::max(4, size.height / 4)), grey, cv::FILLED, cv::LINE_AA);
            break;
        default:
            cv::line(canvas, a, b, grey, random.between(1, 4), cv::LINE_AA);
            break;
        }
    }
    cv::Mat result;
    canvas.convertTo(result, CV_32F);
    result += noise;
    result.convertTo(result, CV_8U);
    return result;
}

cv::Mat pattern(cv::Size size)
{
    // Drawn large in unit coordinates, then reduced, so every size shows the same object:
    // a dark frame, a bright disc high on the left, a bar down to the lower right and a
    // small dark square in the upper right. Nothing about it is symmetric.
    const int scale = 8;
    const cv::Size big(std::max(1, size.width) * scale, std::max(1, size.height) * scale);
    const auto at = [&](double u, double v) { return cv::Point(int(u * big.width), int(v * big.height)); };
    cv::Mat canvas(big, CV_8U, cv::Scalar(150));
    cv::rectangle(canvas, at(0, 0), at(1, 1), cv::Scalar(30), std::max(1, big.width / 10));
    cv::ellipse(canvas, at(0.32, 0.33), cv::Size(big.width / 6, big.height / 6), 0, 0, 360, cv::Scalar(245),
                cv::FILLED);
    cv::line(canvas, at(0.3, 0.7), at(0.85, 0.85), cv::Scalar(20), std::max(1, big.height / 9));
    cv::rectangle(canvas, at(0.66, 0.16), at(0.84, 0.4), cv::Scalar(60), cv::FILLED);
    cv::Mat small;
    cv::resize(canvas, small, size, 0, 0, cv::INTER_AREA);
    return small;
}

bool generateSet(const std::string& folder, const SynthOptions& options, SynthSet& set)
{
    set = {};
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int i = 0; i < options.positives; ++i) {
        Random random(mix(options.seed, 1000000 + i));
        cv::Mat image = background(mix(options.seed, i), options.positiveSize);
        PlacedImage placed{base + imageName("pos", i, options.jpeg), pasteObjects(image, random, options)};
        if (!writeImage(placed.path, image, options.jpeg))
            return false;
        set.positiveList += listLine(placed);
        set.positives.push_back(placed);
    }
    for (int i = 0; i < options.negatives; ++i) {
        const std::string path = base + imageName("neg", i, options.jpeg);
        if (!writeImage(path, background(mix(options.seed, 2000000 + i), options.negativeSize), options.jpeg))
            return false;
        set.negativeList += path + "\r\n";
        set.negatives.push_back(path);
    }
    for (int i = 0; i < options.tests; ++i) {
        Random random(mix(options.seed, 3000000 + i));
        cv::Mat image = background(mix(options.seed, 4000000 + i), options.testSize);
        PlacedImage placed{base + imageName("test", i, options.jpeg), pasteObjects(image, random, options)};
        if (!writeImage(placed.path, image, options.jpeg))
            return false;
        set.truthList += listLine(placed);
        set.tests.push_back(placed);
    }
    set.positiveListPath = base + "positives.txt";
    set.negativeListPath = base + "negatives.txt";
    set.truthListPath = base + "truth.txt";
    return writeText(set.positiveListPath, set.positiveList) && writeText(set.negativeListPath, set.negativeList)
           && writeText(set.truthListPath, set.truthList);
}

std::string jitteredMarkList(const SynthSet& set, const SynthOptions& options, int copies, double jitter,
                             int& samples)
{
    cv::RNG rng(static_cast<std::uint64_t>(options.seed) + 99);
    std::string list;
    samples = 0;
    for (const PlacedImage& placed : set.positives) {
        const cv::Rect image(0, 0, options.positiveSize.width, options.positiveSize.height);
        std::vector<positivelist::Region> regions;
        for (const cv::Rect& exact : placed.objects)
            for (int copy = 0; copy < copies; ++copy) {
                const double scale = 1. + rng.uniform(-jitter, jitter);
                const int w = cvRound(exact.width * scale), h = cvRound(exact.height * scale);
                cv::Rect r(exact.x + (exact.width - w) / 2 + cvRound(rng.uniform(-jitter, jitter) * exact.width),
                           exact.y + (exact.height - h) / 2 + cvRound(rng.uniform(-jitter, jitter) * exact.height), w, h);
                r &= image;
                regions.push_back({r.x, r.y, r.width, r.height});
                ++samples;
            }
        list += positivelist::buildLine(placed.path, positivelist::markingText(regions));
    }
    return list;
}

cv::Mat formulaImage(int width, int height, int dx, int dy)
{
    cv::Mat image(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<uchar>(y, x) = static_cast<uchar>((3 * (x + dx) + 7 * (y + dy)) & 0xFF);
    return image;
}

std::string writeOddPositiveList(const std::string& folder)
{
    constexpr int W = 6, H = 4;
    const std::string list = folder + "/list";
    const std::string images = list + "/img";
    std::error_code error;
    std::filesystem::create_directories(images, error);
    if (error)
        return {};
    cv::Mat wide;
    formulaImage(W, H).convertTo(wide, CV_16U, 257.0);
    cv::Mat bgra;
    cv::cvtColor(formulaImage(W, H, 5, 5), bgra, cv::COLOR_GRAY2BGRA);
    if (!cv::imwrite(images + "/a.png", formulaImage(40, 30))
        || !cv::imwrite(images + "/b.png", formulaImage(W, H, 2, 1)) || !cv::imwrite(images + "/c16.png", wide)
        || !cv::imwrite(images + "/d4.png", bgra))
        return {};
    {
        std::ofstream corrupt(images + "/corrupt.png", std::ios::binary);
        corrupt << "\x89PNG not really";
        if (!corrupt)
            return {};
    }
    const std::string text = "img/a.png,  2  0 0 6 4  10 5 6 4\r\n"      // two exact regions
                             + images + "/b.png,  \r\n"                 // unannotated, exactly W x H
                             + "missing.png,  1  0 0 6 4\r\n"           // no image
                               ",  1  0 0 6 4\r\n"                      // no path
                               "\r\n"
                               "img/corrupt.png,  1  0 0 6 4\n"         // not an image
                               "img/a.png,  1  0 0 24 16\n"             // shrinks
                               "img/a.png,  1  30 20 20 20\n"           // partly outside
                               "img/a.png,  1  38 28 4 4\n"             // 2 x 2 left: grows
                               "img/a.png,  1  50 50 6 4\n"             // wholly outside
                               "img/a.png,  0\n"                        // no objects
                               "img/c16.png,  1  0 0 6 4\n"             // 16-bit
                               "img/d4.png,  1  0 0 6 4";               // 4 channels, last line
    const std::string path = list + "/pos list.txt";
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return out ? path : std::string();
}

} // namespace synth

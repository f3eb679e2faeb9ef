/*
 * Builds synthetic grey image sets from a seed: backgrounds (blurred noise under random shapes, or
 * crops of given photos), an asymmetric four-part pattern pasted as objects with camera-like
 * variation, and look-alikes made by flipping, inverting, taking apart or rearranging that
 * pattern. generateSet writes positive, negative and test images together with their list files.
 * Each image draws from its own Random, seeded by mix(seed, stream) with a separate stream range
 * per image kind, so one image does not depend on how many others are made. jitteredMarkList turns
 * a generated set into a list with perturbed regions. writeOddPositiveList writes a folder of
 * awkward list entries and images.
 */
#include "tools/synth/Synth.h"

#include "formats/PositiveList.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace synth {
namespace {

// splitmix64: a small generator whose output is fixed by its seed on every platform, so
// the data does not depend on a library's distribution code. Every value is drawn in a
// statement of its own: C++ leaves the order of two calls in one argument list or expression
// to the compiler, and one seed must give one set whichever compiler built it.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // The state advances by a fixed odd constant on each call; the next two lines scramble
        // that value into the output.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    int between(int low, int high)
    {
        // An empty or reversed range returns low, so between(0, -1) is 0, as happens for a
        // zero-width size.
        if (high <= low)
            return low;
        // The count of values is high - low + 1, so between(1, 2) is 1 + next() % 2.
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // The top 53 bits divided by 2^53 give a value in [0, 1) that never reaches 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // Because unit() stays below 1, the result lies in [low, high); a reversed range still works
    // and falls in (high, low].
    double between(double low, double high) { return low + (high - low) * unit(); }

private:
    std::uint64_t m_state;
};

// A point inside `size`, x drawn before y.
cv::Point randomPoint(Random& random, cv::Size size)
{
    const int x = random.between(0, size.width - 1);
    const int y = random.between(0, size.height - 1);
    return {x, y};
}

// Folds a stream number into the seed and takes one splitmix step, so streams 0, 1 and 1000000 of
// one seed start unrelated generators.
std::uint64_t mix(std::uint64_t seed, std::uint64_t stream)
{
    return Random(seed * 0x100000001B3ULL + stream).next();
}

// Noise of a fixed seed, uniform in [-amplitude, amplitude], added to a float image.
void addNoise(cv::Mat& image, Random& random, double amplitude)
{
    // Draws one value per pixel, row by row, so how far the generator advances depends on the
    // image size. The image must be single-channel CV_32F because of ptr<float>.
    for (int r = 0; r < image.rows; ++r) {
        auto* row = image.ptr<float>(r);
        for (int c = 0; c < image.cols; ++c)
            row[c] += static_cast<float>(random.between(-amplitude, amplitude));
    }
}

// The object's four parts in unit coordinates and their greys; the defaults are the pattern.
struct Shape {
    // u runs across the width and v down the height, both from 0 to 1; the radius and widths are
    // shares of the canvas side.
    double discU = 0.32, discV = 0.33, discRadius = 1. / 6;
    double barU0 = 0.3, barV0 = 0.7, barU1 = 0.85, barV1 = 0.85, barWidth = 1. / 9;
    double squareU0 = 0.66, squareV0 = 0.16, squareU1 = 0.84, squareV1 = 0.4;
    double frameWidth = 1. / 10;
    // Greys on the 8-bit canvas; inside fills the whole canvas before the parts are drawn.
    double inside = 150, frameGrey = 30, discGrey = 245, barGrey = 20, squareGrey = 60;
    bool frame = true, disc = true, bar = true, square = true;
};

cv::Mat drawShape(cv::Size size, const Shape& shape)
{
    // Drawn large in unit coordinates, then reduced, so every size shows the same object:
    // a dark frame, a bright disc high on the left, a bar down to the lower right and a
    // small dark square in the upper right. Nothing about it is symmetric.
    const int scale = 8;
    // Each side is clamped to at least 1 and then multiplied by 8; for example 24 x 16 is drawn on
    // 192 x 128.
    const cv::Size big(std::max(1, size.width) * scale, std::max(1, size.height) * scale);
    // Truncates to whole pixels; (1, 1) maps to one past the last pixel, so the frame runs along
    // the canvas edge and part of its thickness lies outside.
    const auto at = [&](double u, double v) { return cv::Point(int(u * big.width), int(v * big.height)); };
    // A share of a length in whole pixels; the small margin keeps exact shares (1/6 of 48) whole.
    const auto share = [](int length, double part) { return std::max(1, static_cast<int>(length * part + 1e-9)); };
    cv::Mat canvas(big, CV_8U, cv::Scalar(shape.inside));
    // The parts are painted in order frame, disc, bar, square, so a later part covers an earlier
    // one where they meet.
    if (shape.frame)
        cv::rectangle(canvas, at(0, 0), at(1, 1), cv::Scalar(shape.frameGrey), share(big.width, shape.frameWidth));
    if (shape.disc)
        cv::ellipse(canvas, at(shape.discU, shape.discV),
                    cv::Size(share(big.width, shape.discRadius), share(big.height, shape.discRadius)), 0, 0, 360,
                    cv::Scalar(shape.discGrey), cv::FILLED);
    if (shape.bar)
        cv::line(canvas, at(shape.barU0, shape.barV0), at(shape.barU1, shape.barV1), cv::Scalar(shape.barGrey),
                 share(big.height, shape.barWidth));
    if (shape.square)
        cv::rectangle(canvas, at(shape.squareU0, shape.squareV0), at(shape.squareU1, shape.squareV1),
                      cv::Scalar(shape.squareGrey), cv::FILLED);
    cv::Mat small;
    // INTER_AREA averages the enlarged canvas down to the requested size, which softens the part
    // edges.
    cv::resize(canvas, small, size, 0, 0, cv::INTER_AREA);
    return small;
}

// The pattern's parts moved, resized and regreyed by up to `variation` (0 to 1) of what one
// object of the class can differ from another; the disc stays brighter than the inside.
Shape variedShape(Random& random, double variation)
{
    Shape shape;
    // With no variation nothing is drawn from random, so the result equals pattern().
    if (variation <= 0)
        return shape;
    // shift adds up to ±by × variation; stretch multiplies by 1 ± by × variation. For example, at
    // 0.5 the disc radius 1/6 is scaled by 0.875 to 1.125.
    const auto shift = [&](double& value, double by) { value += random.between(-by, by) * variation; };
    const auto stretch = [&](double& value, double by) { value *= 1. + random.between(-by, by) * variation; };
    // The order of these calls fixes which draw goes to which field; changing it changes every set
    // made from a seed.
    shift(shape.discU, 0.05);
    shift(shape.discV, 0.05);
    stretch(shape.discRadius, 0.25);
    shift(shape.barU0, 0.06);
    shift(shape.barV0, 0.05);
    shift(shape.barU1, 0.05);
    shift(shape.barV1, 0.05);
    stretch(shape.barWidth, 0.35);
    shift(shape.squareU0, 0.04);
    shift(shape.squareV0, 0.04);
    shift(shape.squareU1, 0.04);
    shift(shape.squareV1, 0.04);
    stretch(shape.frameWidth, 0.4);
    shift(shape.inside, 25.);
    // The range is uneven: at variation 1 the frame grey runs from 5 to 75.
    shape.frameGrey += random.between(-25., 45.) * variation;
    // The disc keeps at least 195 and the inside reaches at most 175, so the disc stays the
    // brighter of the two.
    shape.discGrey -= random.between(0., 50.) * variation;
    shape.barGrey += random.between(0., 50.) * variation;
    shift(shape.squareGrey, 40.);
    return shape;
}

// Pastes a drawn object into `rect` as a camera would show it: a surface texture, contrast and
// brightness, light falling unevenly across it, blur, a slight turn (the corners it uncovers
// keep the background) and noise, each up to `variation` (0 to 1).
void pasteVaried(cv::Mat& image, const cv::Rect& rect, const cv::Mat& drawn, Random& random, double variation)
{
    cv::Mat object;
    // Float lets the sums below leave 0 to 255 until the final conversion saturates them.
    drawn.convertTo(object, CV_32F);
    cv::Mat surface(object.size(), CV_32F, cv::Scalar(0));
    addNoise(surface, random, 45. * variation);
    // Blurring the noise turns it into soft blotches, with sigma following the object's width;
    // width 48 gives sigma 4.
    cv::GaussianBlur(surface, surface, cv::Size(0, 0), std::max(0.8, rect.width / 12.));
    object += surface;
    // At variation 1 the contrast is 0.5 to 1.3 around grey 128, and the brightness is ±50.
    const double contrast = random.between(1. - 0.5 * variation, 1. + 0.3 * variation);
    const double brightness = random.between(-20. - 30. * variation, 20. + 30. * variation);
    object = (object - 128.) * contrast + 128. + brightness;
    const double direction = random.between(0., 2. * CV_PI);
    const double light = random.between(0., 70. * variation);
    // A linear ramp along `direction`: the centre is unchanged and pixels gain or lose light in
    // proportion to how far they lie toward or away from that direction.
    for (int r = 0; r < object.rows; ++r) {
        auto* row = object.ptr<float>(r);
        const double v = (r + 0.5) / object.rows - 0.5;
        for (int c = 0; c < object.cols; ++c)
            row[c] += static_cast<float>(light * (((c + 0.5) / object.cols - 0.5) * std::cos(direction) +
                                                  v * std::sin(direction)));
    }
    // The blur grows with object width: width 48 at variation 1 gives sigma up to 2.4, and
    // anything up to 0.3 is skipped.
    const double sigma = random.between(0., 1.2 * variation) * rect.width / 24.;
    if (sigma > 0.3)
        cv::GaussianBlur(object, object, cv::Size(0, 0), sigma);
    const double turn = random.between(-12. * variation, 12. * variation);
    // A mask of ones turned with the object and zero border; after the warp it shows, with soft
    // edges, where the turned object covers the rectangle.
    cv::Mat cover(object.size(), CV_32F, cv::Scalar(1));
    const cv::Mat rotation =
        cv::getRotationMatrix2D(cv::Point2f((object.cols - 1) / 2.f, (object.rows - 1) / 2.f), turn, 1.);
    // Replicated borders fill the uncovered corners of the object itself, but the mask gives those
    // corners to the background below.
    cv::warpAffine(object, object, rotation, object.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::warpAffine(cover, cover, rotation, cover.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat region;
    image(rect).convertTo(region, CV_32F);
    region = object.mul(cover) + region.mul(1. - cover);
    // The noise covers the whole rectangle, background corners included, at 6 plus up to 12 ×
    // variation.
    addNoise(region, random, 6. + random.between(0., 12.) * variation);
    // image(rect) shares the image's pixels and already has this size and type, so the saturated
    // result lands in the image itself.
    region.convertTo(image(rect), CV_8U);
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream state after close reports both a failed open and a failed write as false.
    return static_cast<bool>(out);
}

bool writeImage(const std::string& path, const cv::Mat& image, bool jpeg)
{
    // imwrite errors raised as cv::Exception become a false return, like a failed write.
    try {
        if (jpeg)
            return cv::imwrite(path, image, {cv::IMWRITE_JPEG_QUALITY, 95});
        return cv::imwrite(path, image);
    } catch (const cv::Exception&) {
        return false;
    }
}

// Up to `wanted` rectangles of the options' object sizes, placed at random in `attempts` tries,
// none overlapping another or one of `taken`; `paste` draws into each as it is placed.
template <typename Paste>
std::vector<cv::Rect> placeApart(const cv::Mat& image, Random& random, const SynthOptions& options, int wanted,
                                 int attempts, const std::vector<cv::Rect>& taken, Paste paste)
{
    std::vector<cv::Rect> placed;
    // Height per unit of width, taken from the pattern's aspect.
    const double aspect = static_cast<double>(options.patternAspect.height) / options.patternAspect.width;
    for (int attempt = 0; attempt < attempts && static_cast<int>(placed.size()) < wanted; ++attempt) {
        // The widths are clamped to the image, and the minimum to the maximum; an image 40 wide
        // with sizes 24 to 64 draws widths from 24 to 40.
        const int maxWidth = std::min(options.maxObjectWidth, image.cols);
        const int width = random.between(std::min(options.minObjectWidth, maxWidth), maxWidth);
        const int height = std::max(1, static_cast<int>(width * aspect + 0.5));
        // A rectangle taller than the image wastes the attempt, so fewer than `wanted` may be
        // placed.
        if (height > image.rows)
            continue;
        // The upper bounds keep the whole rectangle inside the image.
        const int x = random.between(0, image.cols - width);
        const int y = random.between(0, image.rows - height);
        const cv::Rect rect(x, y, width, height);
        // Only a shared area counts, so rectangles that merely touch at an edge are allowed.
        const auto overlaps = [&](const cv::Rect& other) { return (rect & other).area() > 0; };
        if (std::any_of(placed.begin(), placed.end(), overlaps) || std::any_of(taken.begin(), taken.end(), overlaps))
            continue;
        // paste draws from the same generator between placements, so what it draws moves every
        // later position.
        paste(rect);
        placed.push_back(rect);
    }
    return placed;
}

// Pastes 1 or 2 objects that do not overlap; returns their rectangles.
std::vector<cv::Rect> pasteObjects(cv::Mat& image, Random& random, const SynthOptions& options)
{
    // After 50 attempts the result may hold fewer than `wanted` rectangles, even none.
    const int wanted = random.between(1, 2);
    const double variation = options.objectVariation;
    return placeApart(image, random, options, wanted, 50, {}, [&](const cv::Rect& rect) {
        if (variation > 0) {
            // The varied pattern takes its own seed from random.next(), so its shape draws do not
            // shift the paste's own draws.
            pasteVaried(image, rect, variedPattern(rect.size(), random.next(), variation), random, variation);
            return;
        }
        cv::Mat object;
        // Without variation, the fixed pattern gets only mild contrast (0.85 to 1.15), brightness
        // (±20) and noise of 6.
        pattern(rect.size()).convertTo(object, CV_32F);
        const double contrast = random.between(0.85, 1.15);
        const double brightness = random.between(-20.0, 20.0);
        object = (object - 128.0) * contrast + 128.0 + brightness;
        addNoise(object, random, 6.0);
        object.convertTo(image(rect), CV_8U);
    });
}

// Pastes the options' look-alikes, of kinds drawn at random, clear of `objects` and of each other.
void pasteLookAlikes(cv::Mat& image, Random& random, const SynthOptions& options, const std::vector<cv::Rect>& objects)
{
    const double variation = options.objectVariation;
    // Twenty attempts per look-alike; with none wanted, no attempt is made.
    placeApart(image, random, options, options.lookAlikes, 20 * options.lookAlikes, objects, [&](const cv::Rect& rect) {
        // The cast relies on LookAlike's values running from 0 to kLookAlikeKinds - 1.
        const auto kind = static_cast<LookAlike>(random.between(0, kLookAlikeKinds - 1));
        pasteVaried(image, rect, lookAlike(kind, rect.size(), random.next(), variation), random, variation);
    });
}

// A background cut from one of the photos: a random part of 55 to 100 % of the largest that
// fits, scaled to `size`, perhaps mirrored, its brightness and contrast changed, with up to a
// third of the synthetic texture of the same seed mixed in.
cv::Mat photoBackground(const std::vector<cv::Mat>& photos, std::uint64_t seed, cv::Size size)
{
    // Stream 1 keeps these draws apart from background(seed, size), which uses the seed itself.
    Random random(mix(seed, 1));
    // photos must not be empty; imageBackground calls this only when it is not.
    const cv::Mat& photo = photos[static_cast<std::size_t>(random.between(0, static_cast<int>(photos.size()) - 1))];
    // The largest scale at which `size` fits in the photo: a 640 x 480 photo and size 64 x 48 give
    // 10, so the crop is 352 x 264 up to 640 x 480.
    const double largest =
        std::min(static_cast<double>(photo.cols) / size.width, static_cast<double>(photo.rows) / size.height);
    const double factor = largest * random.between(0.55, 1.0);
    const cv::Size part(std::clamp(static_cast<int>(size.width * factor), 1, photo.cols),
                        std::clamp(static_cast<int>(size.height * factor), 1, photo.rows));
    const int x = random.between(0, photo.cols - part.width);
    const int y = random.between(0, photo.rows - part.height);
    const cv::Rect from(x, y, part.width, part.height);
    cv::Mat scaled;
    // A factor above 1 means shrinking, which INTER_AREA suits; otherwise the crop is enlarged
    // linearly.
    cv::resize(photo(from), scaled, size, 0, 0, factor > 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (random.between(0, 1))
        cv::flip(scaled, scaled, 1);
    cv::Mat result, texture;
    const double contrast = random.between(0.7, 1.2);
    const double brightness = random.between(-25., 25.);
    scaled.convertTo(result, CV_32F, contrast, brightness);
    // The same seed gives the same texture that a set without photos would use for this image.
    background(seed, size).convertTo(texture, CV_32F);
    const double mixed = random.between(0., 0.35);
    result = result * (1. - mixed) + texture * mixed;
    result.convertTo(result, CV_8U);
    return result;
}

cv::Mat imageBackground(std::uint64_t seed, cv::Size size, const std::vector<cv::Mat>& photos)
{
    // Without photos, every background is synthetic.
    return photos.empty() ? background(seed, size) : photoBackground(photos, seed, size);
}

std::string imageName(const char* kind, int index, bool jpeg)
{
    char name[64];
    // For example pos0007.png; indices above 9999 simply get more digits.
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

// Draw order is fixed: the noise first, then the base grey, then each shape. Changing it changes
// every background made from a seed.
cv::Mat background(std::uint64_t seed, cv::Size size)
{
    Random random(seed);
    cv::Mat noise(size, CV_32F, cv::Scalar(0));
    addNoise(noise, random, 60.0);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    cv::Mat canvas(size, CV_8U, cv::Scalar(random.between(70, 180)));
    // One shape per 6000 pixels on top of six; 320 x 240 gives 18.
    const int shapes = 6 + (size.area() / 6000);
    for (int i = 0; i < shapes; ++i) {
        const cv::Scalar grey(random.between(20, 235));
        // Both points are drawn for every shape, circles included, which use only a.
        const cv::Point a = randomPoint(random, size);
        const cv::Point b = randomPoint(random, size);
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
    return drawShape(size, Shape{});
}

cv::Mat variedPattern(cv::Size size, std::uint64_t seed, double variation)
{
    Random random(seed);
    return drawShape(size, variedShape(random, variation));
}

cv::Mat lookAlike(LookAlike kind, cv::Size size, std::uint64_t seed, double variation)
{
    Random random(seed);
    Shape shape = variedShape(random, variation);
    cv::Mat result;
    switch (kind) {
    case LookAlike::Mirrored:
        cv::flip(drawShape(size, shape), result, 1);
        break;
    case LookAlike::UpsideDown:
        cv::flip(drawShape(size, shape), result, 0);
        break;
    case LookAlike::Turned:
        cv::flip(drawShape(size, shape), result, -1);
        break;
    case LookAlike::Inverted:
        cv::subtract(cv::Scalar(255), drawShape(size, shape), result);
        break;
    case LookAlike::Parts: {
        bool* parts[] = {&shape.frame, &shape.disc, &shape.bar, &shape.square};
        for (bool* part : parts)
            *part = false;
        // One or two of the four, never the whole.
        const int first = random.between(0, 3);
        *parts[first] = true;
        // Adding 1 to 3 modulo 4 never lands on `first`: first 3 plus 2 gives part 1.
        if (random.between(0, 1))
            *parts[(first + random.between(1, 3)) % 4] = true;
        result = drawShape(size, shape);
        break;
    }
    case LookAlike::Rearranged:
        // The disc on the right half, the square on the left, the bar anywhere.
        shape.discU = random.between(0.58, 0.72);
        shape.discV = random.between(0.25, 0.75);
        shape.squareU0 = random.between(0.12, 0.3);
        shape.squareV0 = random.between(0.12, 0.6);
        shape.squareU1 = shape.squareU0 + random.between(0.12, 0.22);
        shape.squareV1 = shape.squareV0 + random.between(0.12, 0.26);
        shape.barU0 = random.between(0.15, 0.85);
        shape.barV0 = random.between(0.15, 0.85);
        shape.barU1 = random.between(0.15, 0.85);
        shape.barV1 = random.between(0.15, 0.85);
        result = drawShape(size, shape);
        break;
    }
    return result;
}

bool generateSet(const std::string& folder, const SynthOptions& options, SynthSet& set)
{
    // On failure the function returns false, with set holding the images written up to that point.
    set = {};
    // A slash is added unless the folder is empty or already ends with one; an empty folder gives
    // names relative to the working directory.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<cv::Mat> photos;
    // Every photo is read as grey before any image is written, and an unreadable one stops the run
    // first.
    for (const std::string& path : options.photos) {
        photos.push_back(cv::imread(path, cv::IMREAD_GRAYSCALE));
        if (photos.back().empty())
            return false;
    }
    for (int i = 0; i < options.positives; ++i) {
        // Streams i, 1000000 + i and so on keep each image's draws separate while each count stays
        // below 1000000, so changing one count leaves the other images unchanged.
        Random random(mix(options.seed, 1000000 + i));
        cv::Mat image = imageBackground(mix(options.seed, i), options.positiveSize, photos);
        PlacedImage placed{base + imageName("pos", i, options.jpeg), pasteObjects(image, random, options)};
        if (!writeImage(placed.path, image, options.jpeg))
            return false;
        // A line is listed only after its image was written.
        set.positiveList += listLine(placed);
        set.positives.push_back(placed);
    }
    for (int i = 0; i < options.negatives; ++i) {
        const std::string path = base + imageName("neg", i, options.jpeg);
        cv::Mat image = imageBackground(mix(options.seed, 2000000 + i), options.negativeSize, photos);
        Random random(mix(options.seed, 5000000 + i));
        pasteLookAlikes(image, random, options, {});
        if (!writeImage(path, image, options.jpeg))
            return false;
        set.negativeList += path + "\r\n";
        set.negatives.push_back(path);
    }
    for (int i = 0; i < options.tests; ++i) {
        Random random(mix(options.seed, 3000000 + i));
        cv::Mat image = imageBackground(mix(options.seed, 4000000 + i), options.testSize, photos);
        PlacedImage placed{base + imageName("test", i, options.jpeg), pasteObjects(image, random, options)};
        // The look-alikes use their own generator and avoid the objects, and the truth list holds
        // only the objects.
        Random lookAlikes(mix(options.seed, 6000000 + i));
        pasteLookAlikes(image, lookAlikes, options, placed.objects);
        if (!writeImage(placed.path, image, options.jpeg))
            return false;
        set.truthList += listLine(placed);
        set.tests.push_back(placed);
    }
    set.positiveListPath = base + "positives.txt";
    set.negativeListPath = base + "negatives.txt";
    set.truthListPath = base + "truth.txt";
    // Stops at the first list that fails to write.
    return writeText(set.positiveListPath, set.positiveList) && writeText(set.negativeListPath, set.negativeList)
           && writeText(set.truthListPath, set.truthList);
}

std::string jitteredMarkList(const SynthSet& set, const SynthOptions& options, int copies, double jitter,
                             int& samples)
{
    // cv::RNG, seeded from the set's seed plus 99, so the same set and options give the same list.
    cv::RNG rng(static_cast<std::uint64_t>(options.seed) + 99);
    std::string list;
    samples = 0;
    for (const PlacedImage& placed : set.positives) {
        const cv::Rect image(0, 0, options.positiveSize.width, options.positiveSize.height);
        std::vector<positivelist::Region> regions;
        for (const cv::Rect& exact : placed.objects)
            for (int copy = 0; copy < copies; ++copy) {
                // With jitter 0.1, width 48 and scale 1.05, w is 50 and x moves by (48 - 50) / 2 =
                // -1 before the shift keeps it centred.
                const double scale = 1. + rng.uniform(-jitter, jitter);
                const int w = cvRound(exact.width * scale), h = cvRound(exact.height * scale);
                const double shiftX = rng.uniform(-jitter, jitter);
                const double shiftY = rng.uniform(-jitter, jitter);
                cv::Rect r(exact.x + (exact.width - w) / 2 + cvRound(shiftX * exact.width),
                           exact.y + (exact.height - h) / 2 + cvRound(shiftY * exact.height), w, h);
                // Clipped to the positive image size; a region wholly outside becomes empty and is
                // still listed and counted.
                r &= image;
                regions.push_back({r.x, r.y, r.width, r.height});
                ++samples;
            }
        list += positivelist::buildLine(placed.path, positivelist::markingText(regions));
    }
    return list;
}

// Pixel (x, y) is (3(x + dx) + 7(y + dy)) mod 256, so x = 1 and y = 2 with no offset give 17, and
// any pixel can be checked from its coordinates.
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
    // A 6 x 4 region size, used by most of the list's lines.
    constexpr int W = 6, H = 4;
    const std::string list = folder + "/list";
    const std::string images = list + "/img";
    std::error_code error;
    // A directory that cannot be made gives an empty return, like every other failure here.
    std::filesystem::create_directories(images, error);
    if (error)
        return {};
    cv::Mat wide;
    // Multiplying by 257 maps 255 to 65535, so the 16-bit image covers the full range.
    formulaImage(W, H).convertTo(wide, CV_16U, 257.0);
    cv::Mat bgra;
    cv::cvtColor(formulaImage(W, H, 5, 5), bgra, cv::COLOR_GRAY2BGRA);
    // a.png is 40 x 30, room for the regions that shrink, lie partly outside or grow.
    if (!cv::imwrite(images + "/a.png", formulaImage(40, 30))
        || !cv::imwrite(images + "/b.png", formulaImage(W, H, 2, 1)) || !cv::imwrite(images + "/c16.png", wide)
        || !cv::imwrite(images + "/d4.png", bgra))
        return {};
    {
        // A file named .png whose content is not a valid image.
        std::ofstream corrupt(images + "/corrupt.png", std::ios::binary);
        corrupt << "\x89PNG not really";
        if (!corrupt)
            return {};
    }
    // Line endings mix CRLF and LF and the last line has none; b.png is given by its full path and
    // the others relative to the list folder.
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
    // The list's file name contains a space.
    const std::string path = list + "/pos list.txt";
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    // The path is returned only if writing succeeded.
    return out ? path : std::string();
}

} // namespace synth

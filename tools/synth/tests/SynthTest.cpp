/*
 * Checks that the synth generator is deterministic and that its images hold what its lists and
 * rectangles claim. Sets made from equal options are compared file by file, and a positive list is
 * rebuilt from the returned rectangles, each of which must correlate with the pattern. The
 * realistic options (photos, variation, look-alikes) are checked to change the images while
 * keeping the object out of negatives and the object pixels of tests untouched. A parameterised
 * suite pins the hash and rectangles of a few images, so any change in the generator's output or
 * draw order fails there. Each test writes into its own QTemporaryDir.
 */
#include "tools/synth/Synth.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Six positives, three negatives, two tests and a 20 x 10 aspect, so every object is twice as wide
// as it is tall (checked by the 0.5 ratio below).
synth::SynthOptions smallSet(bool jpeg)
{
    synth::SynthOptions options;
    options.seed = 77;
    options.positives = 6;
    options.negatives = 3;
    options.tests = 2;
    options.patternAspect = {20, 10};
    options.jpeg = jpeg;
    return options;
}

// The whole file, or an empty array when it cannot be opened.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Synth, SameSeedSameBytesOtherSeedOtherImages)
{
    // Both formats run, since JPEG encoding must give the same bytes from run to run just as PNG
    // does.
    for (const bool jpeg : {false, true}) {
        QTemporaryDir first, second, third;
        synth::SynthSet a, b, c;
        ASSERT_TRUE(synth::generateSet(first.path().toStdString(), smallSet(jpeg), a));
        ASSERT_TRUE(synth::generateSet(second.path().toStdString(), smallSet(jpeg), b));
        auto other = smallSet(jpeg);
        other.seed = 78;
        ASSERT_TRUE(synth::generateSet(third.path().toStdString(), other, c));

        const QStringList names = QDir(first.path()).entryList(QDir::Files, QDir::Name);
        // 6 positives + 3 negatives + 2 tests + 3 lists = 14 files.
        ASSERT_EQ(names.size(), 6 + 3 + 2 + 3);
        EXPECT_EQ(names, QDir(second.path()).entryList(QDir::Files, QDir::Name));
        for (const QString& name : names) {
            // The two sets live in different temporary folders, so only their images can match
            // byte for byte.
            if (name.endsWith(".txt"))
                continue; // the lists name their own folder
            EXPECT_EQ(bytesOf(first.filePath(name)), bytesOf(second.filePath(name))) << name.toStdString();
        }
        // The first file by name must differ under seed 78, which shows that the seed reaches the
        // images.
        EXPECT_NE(bytesOf(first.filePath(names.front())), bytesOf(third.filePath(names.front())));
        // Only the lengths are compared, because each list holds its own folder's path.
        EXPECT_EQ(a.positiveList.size(), b.positiveList.size());
    }
}

TEST(Synth, ListsNameThePastedObjectsExactly)
{
    QTemporaryDir dir;
    synth::SynthSet set;
    ASSERT_TRUE(synth::generateSet(dir.path().toStdString(), smallSet(false), set));
    ASSERT_EQ(set.positives.size(), 6u);
    std::string expectedList;
    for (const auto& image : set.positives) {
        ASSERT_GE(image.objects.size(), 1u);
        ASSERT_LE(image.objects.size(), 2u);
        const cv::Mat grey = cv::imread(image.path, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(grey.empty());
        // The expected row is the path, a comma, two spaces and the count, then two spaces before
        // each rectangle with its fields one space apart, for example "…,  2  9 47 30 15  16 68 29
        // 15".
        expectedList += image.path + ",  " + std::to_string(image.objects.size());
        for (const cv::Rect& r : image.objects) {
            expectedList += "  " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width)
                            + " " + std::to_string(r.height);
            // A 20 x 10 aspect gives 0.5; the 0.05 margin takes in rounding such as 29 x 15
            // (0.517).
            EXPECT_NEAR(double(r.height) / r.width, 0.5, 0.05);
            // The rectangle holds the pattern (up to the jitter), not the background.
            cv::Mat region, model;
            grey(r).convertTo(region, CV_32F);
            synth::pattern(r.size()).convertTo(model, CV_32F);
            cv::Mat correlation;
            // Region and model are the same size, so the result is a single value at (0, 0).
            cv::matchTemplate(region, model, correlation, cv::TM_CCOEFF_NORMED);
            EXPECT_GT(correlation.at<float>(0, 0), 0.9f);
        }
        expectedList += "\n";
    }
    EXPECT_EQ(set.positiveList, expectedList);
    EXPECT_EQ(bytesOf(QString::fromStdString(set.positiveListPath)).toStdString(), expectedList);
    // Each negative path is followed by CR LF, including the last one.
    EXPECT_EQ(set.negativeList, set.negatives[0] + "\r\n" + set.negatives[1] + "\r\n" + set.negatives[2] + "\r\n");
    EXPECT_EQ(set.tests.size(), 2u);
}

TEST(Synth, BackgroundsAreNeverFlatAndPatternIsAsymmetric)
{
    // Twenty seeds, each of which must give a standard deviation above 8 grey levels.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        cv::Scalar mean, deviation;
        cv::meanStdDev(synth::background(seed, {64, 48}), mean, deviation);
        EXPECT_GT(deviation[0], 8.0) << seed;
    }
    const cv::Mat p = synth::pattern({40, 40});
    cv::Mat mirrored, flipped;
    cv::flip(p, mirrored, 1);
    cv::flip(p, flipped, 0);
    // The mean absolute difference per pixel must exceed 10 grey levels after a left-right flip
    // and after a top-bottom flip, so the pattern cannot be mistaken for its mirror images.
    EXPECT_GT(cv::norm(p, mirrored, cv::NORM_L1) / p.total(), 10.0);
    EXPECT_GT(cv::norm(p, flipped, cv::NORM_L1) / p.total(), 10.0);
}

namespace {

// The pattern's best normalised correlation anywhere in a grey image, over the object sizes
// the set pastes (the pattern drawn at each width).
double bestPatternMatch(const cv::Mat& grey, const synth::SynthOptions& options)
{
    cv::Mat image;
    grey.convertTo(image, CV_32F);
    double best = -1;
    // Every width from min to max is tried as a square pattern (24 to 40 gives 17 templates in the
    // realistic set), and the best score anywhere in the image is kept.
    for (int width = options.minObjectWidth; width <= options.maxObjectWidth; ++width) {
        cv::Mat model, correlation;
        synth::pattern({width, width}).convertTo(model, CV_32F);
        cv::matchTemplate(image, model, correlation, cv::TM_CCOEFF_NORMED);
        double top = 0;
        cv::minMaxLoc(correlation, nullptr, &top);
        best = std::max(best, top);
    }
    return best;
}

// Normalised correlation of two images of the same size; b must be no larger than a, and with
// equal sizes the result has one value.
double correlation(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat fa, fb, result;
    a.convertTo(fa, CV_32F);
    b.convertTo(fb, CV_32F);
    cv::matchTemplate(fa, fb, result, cv::TM_CCOEFF_NORMED);
    return result.at<float>(0, 0);
}

// Grey-convertible sample photos taken from the OpenCV samples folder named by
// VORANDEL_OPENCV_SAMPLES_DIR.
const char* const kPhotos[] = {"baboon.jpg", "building.jpg", "board.jpg"};

// A small set with full object variation, ten look-alikes per negative and test image, and the
// three photos as background sources.
synth::SynthOptions realisticSet()
{
    synth::SynthOptions options;
    options.seed = 41;
    options.positives = 8;
    options.negatives = 4;
    options.tests = 3;
    options.minObjectWidth = 24;
    options.maxObjectWidth = 40;
    options.objectVariation = 1.;
    options.lookAlikes = 10;
    for (const char* name : kPhotos)
        options.photos.push_back(std::string(VORANDEL_OPENCV_SAMPLES_DIR) + "/" + name);
    return options;
}

} // namespace

// Every kind of look-alike stays well away from the pattern, at any variation, while a varied
// object stays closer to it than any look-alike: the class is one object however it varies.
TEST(Synth, LookAlikesAreNeverTheObjectAndVariedObjectsStayIt)
{
    const cv::Size size(32, 32);
    const cv::Mat model = synth::pattern(size);
    // Each level is checked over 200 seeds, both for objects and for every look-alike kind.
    for (const double variation : {0., 0.5, 1.}) {
        double lowestObject = 1;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const cv::Mat object = synth::variedPattern(size, seed, variation);
            EXPECT_EQ(object.size(), size);
            lowestObject = std::min(lowestObject, correlation(object, model));
            // A zero largest difference means the second call with the same seed gave identical
            // pixels.
            EXPECT_EQ(cv::norm(object, synth::variedPattern(size, seed, variation), cv::NORM_INF), 0.);
        }
        if (variation == 0.) {
            // At variation 0 every seed must give exactly the pattern, so the lowest correlation
            // stays at 1.
            EXPECT_EQ(lowestObject, 1.);
        }
        EXPECT_GT(lowestObject, 0.7) << variation;
        for (int kind = 0; kind < synth::kLookAlikeKinds; ++kind) {
            double highest = -1;
            for (std::uint64_t seed = 1; seed <= 200; ++seed) {
                // The int from 0 to kLookAlikeKinds - 1 is cast in the enum's declared order.
                const cv::Mat alike = synth::lookAlike(static_cast<synth::LookAlike>(kind), size, seed, variation);
                ASSERT_EQ(alike.size(), size);
                highest = std::max(highest, correlation(alike, model));
            }
            EXPECT_LT(highest, 0.88) << "kind " << kind << ", variation " << variation;
        }
    }
}

TEST(Synth, RealisticSetIsDeterministicOnPhotosAndLeavesTheObjectOutOfNegatives)
{
    QTemporaryDir first, second, third;
    synth::SynthSet a, b, c;
    ASSERT_TRUE(synth::generateSet(first.path().toStdString(), realisticSet(), a))
        << "opencv-doc's sample images are missing: scripts/bootstrap installs them";
    ASSERT_TRUE(synth::generateSet(second.path().toStdString(), realisticSet(), b));
    auto other = realisticSet();
    other.seed = 42;
    ASSERT_TRUE(synth::generateSet(third.path().toStdString(), other, c));
    const QStringList names = QDir(first.path()).entryList(QDir::Files, QDir::Name);
    // 8 positives + 4 negatives + 3 tests + 3 lists = 18 files.
    ASSERT_EQ(names.size(), 8 + 4 + 3 + 3);
    for (const QString& name : names) {
        if (!name.endsWith(".txt")) {
            EXPECT_EQ(bytesOf(first.filePath(name)), bytesOf(second.filePath(name))) << name.toStdString();
        }
    }
    EXPECT_NE(bytesOf(first.filePath(names.front())), bytesOf(third.filePath(names.front())));

    // The same options without photos, variation or look-alikes give other images: the options act.
    auto plain = realisticSet();
    // Turning off all three realistic options must change the first positive, negative and test
    // image.
    plain.photos.clear();
    plain.objectVariation = 0;
    plain.lookAlikes = 0;
    QTemporaryDir fourth;
    synth::SynthSet d;
    ASSERT_TRUE(synth::generateSet(fourth.path().toStdString(), plain, d));
    for (const QString& name : {QString("pos0000.png"), QString("neg0000.png"), QString("test0000.png")})
        EXPECT_NE(bytesOf(first.filePath(name)), bytesOf(fourth.filePath(name))) << name.toStdString();

    // The negatives hold look-alikes but never the object.
    const auto options = realisticSet();
    // The pattern searched for at every pasted width must score below 0.88 in each negative, the
    // same bound the look-alikes alone are held to.
    for (const std::string& path : a.negatives)
        EXPECT_LT(bestPatternMatch(cv::imread(path, cv::IMREAD_GRAYSCALE), options), 0.88) << path;
    // The look-alikes pasted into the tests leave their objects as they were without them.
    auto alone = realisticSet();
    // Only the look-alikes are turned off, so any change in the tests comes from them.
    alone.lookAlikes = 0;
    QTemporaryDir fifth;
    synth::SynthSet e;
    ASSERT_TRUE(synth::generateSet(fifth.path().toStdString(), alone, e));
    ASSERT_EQ(e.tests.size(), a.tests.size());
    for (std::size_t i = 0; i < a.tests.size(); ++i) {
        // The object rectangles must be the same with and without look-alikes, the images as a
        // whole must differ, and the pixels inside each rectangle must be identical.
        ASSERT_EQ(a.tests[i].objects, e.tests[i].objects);
        const cv::Mat with = cv::imread(a.tests[i].path, cv::IMREAD_GRAYSCALE);
        const cv::Mat without = cv::imread(e.tests[i].path, cv::IMREAD_GRAYSCALE);
        EXPECT_GT(cv::norm(with, without, cv::NORM_L1), 0.) << "no look-alike in " << a.tests[i].path;
        for (const cv::Rect& r : a.tests[i].objects)
            EXPECT_EQ(cv::norm(with(r), without(r), cv::NORM_INF), 0.) << a.tests[i].path;
    }
}

TEST(Synth, UnreadablePhotoFailsTheSet)
{
    QTemporaryDir dir;
    auto options = realisticSet();
    // One missing photo among three readable ones is enough to make generateSet return false.
    options.photos.push_back(dir.filePath("missing.jpg").toStdString());
    synth::SynthSet set;
    EXPECT_FALSE(synth::generateSet(dir.path().toStdString(), options, set));
}

namespace {

// FNV-1a over the pixels, row by row: one number that any changed pixel changes.
std::uint64_t pixelHash(const cv::Mat& image)
{
    // The 64-bit FNV offset basis and prime. Only cols × elemSize bytes of each row are hashed, so
    // any padding at a row's end is left out.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    const std::size_t rowBytes = static_cast<std::size_t>(image.cols) * image.elemSize();
    for (int r = 0; r < image.rows; ++r) {
        const uchar* row = image.ptr<uchar>(r);
        for (std::size_t i = 0; i < rowBytes; ++i)
            hash = (hash ^ row[i]) * 0x100000001B3ULL;
    }
    return hash;
}

// What one seed gives, written down: a background, and images of a plain and of a realistic
// set with the rectangles of their objects. Any change to the generator, or a build that draws
// its values in another order, shows here first.
struct Pinned {
    // Used as the test's name suffix and by PrintTo.
    const char* name;
    // The image and its objects; false when it cannot be made.
    bool (*make)(cv::Mat& image, std::vector<cv::Rect>& objects);
    cv::Size size;
    std::uint64_t hash;
    std::vector<cv::Rect> objects;
};

// Generates a whole set and reads one positive or test image back. The temporary folder is deleted
// on return, after imread has loaded the pixels. False when generation fails, the index is past
// the end or the file cannot be read.
bool setImage(const synth::SynthOptions& options, bool test, std::size_t index, cv::Mat& image,
              std::vector<cv::Rect>& objects)
{
    QTemporaryDir dir;
    synth::SynthSet set;
    if (!synth::generateSet(dir.path().toStdString(), options, set))
        return false;
    const std::vector<synth::PlacedImage>& images = test ? set.tests : set.positives;
    if (index >= images.size())
        return false;
    // Read unchanged so the CV_8UC1 check sees the type actually written.
    image = cv::imread(images[index].path, cv::IMREAD_UNCHANGED);
    objects = images[index].objects;
    return !image.empty();
}

// Found by gtest through argument-dependent lookup, so a failing case prints its name instead of
// the struct's bytes.
void PrintTo(const Pinned& pinned, std::ostream* out)
{
    *out << pinned.name;
}

class PinnedSeed : public ::testing::TestWithParam<Pinned> {};

} // namespace

TEST_P(PinnedSeed, GivesTheImageItAlwaysGave)
{
    const Pinned& pinned = GetParam();
    cv::Mat image;
    std::vector<cv::Rect> objects;
    ASSERT_TRUE(pinned.make(image, objects));
    ASSERT_EQ(image.type(), CV_8UC1);
    EXPECT_EQ(image.size(), pinned.size);
    EXPECT_EQ(objects, pinned.objects);
    // The new hash is printed in hex on failure, ready to replace the pinned one.
    EXPECT_EQ(pixelHash(image), pinned.hash) << "0x" << std::hex << pixelHash(image);
}

// Four pinned cases: one bare background, the first positive and the second test of the small set,
// and the first test of the realistic set.
INSTANTIATE_TEST_SUITE_P(
    Synth, PinnedSeed,
    ::testing::Values(
        Pinned{"Background",
               [](cv::Mat& image, std::vector<cv::Rect>&) {
                   image = synth::background(5, {64, 48});
                   return true;
               },
               {64, 48},
               0xDDD24BDE7A88B412ULL,
               {}},
        Pinned{"Positive", [](cv::Mat& image, std::vector<cv::Rect>& objects) {
                   return setImage(smallSet(false), false, 0, image, objects);
               },
               {160, 120},
               0x337173C6B351EFB8ULL,
               {{9, 47, 30, 15}, {16, 68, 29, 15}}},
        Pinned{"HeldOut", [](cv::Mat& image, std::vector<cv::Rect>& objects) {
                   return setImage(smallSet(false), true, 1, image, objects);
               },
               {320, 240},
               0x1A1C16F9A796AAD3ULL,
               {{131, 92, 46, 23}}},
        Pinned{"RealisticHeldOut", [](cv::Mat& image, std::vector<cv::Rect>& objects) {
                   return setImage(realisticSet(), true, 0, image, objects);
               },
               {320, 240},
               0x20BF4D280112E754ULL,
               {{74, 44, 31, 31}, {170, 40, 38, 38}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The operator's marks drawn for one seed: each shifted and scaled as the jitter draws them.
TEST(Synth, JitteredMarksOfOneSeed)
{
    QTemporaryDir dir;
    synth::SynthSet set;
    const synth::SynthOptions options = smallSet(false);
    ASSERT_TRUE(synth::generateSet(dir.path().toStdString(), options, set));
    int samples = 0;
    // Two copies of each mark, each shifted and scaled by up to 10% of the object's size.
    const std::string list = synth::jitteredMarkList(set, options, 2, 0.1, samples);
    const std::string first = list.substr(0, list.find('\n'));
    // Two objects, each marked twice.
    EXPECT_EQ(first.substr(first.find(',')), ",  4  6 48 31 16  9 48 32 16  16 67 27 14  14 68 31 16");
    // 18 marks from 2 copies means 9 objects spread over the 6 positives.
    EXPECT_EQ(samples, 18);
}

/*
 * Tests the blur measure and the positive-list check against files made on the spot. The
 * RegionBlur tests build small step images whose edge height is known, and check
 * sharpestEdgeResponse and isRegionBlurred on them, including images of unusual depth and channel
 * count. The PositiveCheck fixture writes images and a list file into a temporary folder. It runs
 * checkPositiveImages with a callback that gathers each message in order, then compares the count,
 * the result flags and the exact message sequence. The last two tests pass a stop_token to show
 * that a requested stop ends the check before any further image is read.
 */
#include "trainer/core/RegionBlur.h"
#include "trainer/core/PositiveCheck.h"
#include "platform/testing/NamedPipe.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <stop_token>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A vertical step from grey a (left) to a + d (right): the largest 8-bit Laplacian is d.
cv::Mat step(int a, int d, int type = CV_8UC3, double unit = 1.0)
{
    // The grey values are multiplied by unit so a 16-bit image can hold the same step scaled up.
    // For example, step(100, 60, CV_16UC3, 257.0) holds 25700 on the left and 41120 on the right,
    // which read back as 100 and 160 after scaling by 1/257.
    cv::Mat image(20, 20, type, cv::Scalar::all(a * unit));
    // Only columns 10 to 19 are raised, so the edge lies between columns 9 and 10. A region of
    // columns 0 to 9 therefore sees only flat grey.
    image.colRange(10, 20).setTo(cv::Scalar::all((a + d) * unit));
    return image;
}

// A picture with sharp detail everywhere: a checkerboard of 4-pixel squares.
cv::Mat sharpPicture(int width, int height)
{
    // Squares alternate every 4 pixels in both directions. For example, pixel (5, 0) gives 5/4 +
    // 0/4 = 1, which is odd, so it takes the light colour. The regions used by the tests all cross
    // such a boundary.
    cv::Mat image(height, width, CV_8UC3, cv::Scalar::all(40));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 4 + y / 4) % 2)
                image.at<cv::Vec3b>(y, x) = cv::Vec3b(220, 200, 180);
    return image;
}

// Each test gets a fresh temporary folder that is removed with the fixture. messages holds what
// the check reported during the last call to check().
class PositiveCheck : public ::testing::Test {
protected:
    QString write(const QString& name, const cv::Mat& image)
    {
        const QString path = dir.filePath(name);
        // OpenCV takes a std::string path, so the Qt path is converted with the local 8-bit file
        // name encoding. A failed write is reported but the test goes on.
        EXPECT_TRUE(cv::imwrite(QFile::encodeName(path).toStdString(), image));
        return path;
    }
    QString list(const QByteArray& content)
    {
        // Every list is written to the same file name, and Truncate ensures that a shorter list
        // does not keep the tail of a longer one.
        const QString path = dir.filePath("pos.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    // The threshold is passed as text, as the check receives it. The default of 55 makes step(100,
    // 55) exactly blurred.
    trainer::PositiveCheckResult check(const QString& listPath, const QString& threshold = "55")
    {
        // Clearing first lets a test that calls check() twice see only the second call's messages.
        messages.clear();
        return trainer::checkPositiveImages(listPath, threshold, [this](const QString& m) { messages << m; });
    }

    QTemporaryDir dir;
    QStringList messages;
};

} // namespace

TEST(RegionBlur, StepHeightAgainstTheThreshold)
{
    const cv::Rect whole(0, 0, 20, 20);
    // A region counts as blurred when its response is at most the threshold: 55 at 55 is blurred,
    // 56 at 55 is not. At threshold 0, only a perfectly flat region is blurred.
    EXPECT_EQ(trainer::sharpestEdgeResponse(step(100, 55), whole), 55);
    EXPECT_TRUE(trainer::isRegionBlurred(step(100, 55), whole, 55));
    EXPECT_FALSE(trainer::isRegionBlurred(step(100, 56), whole, 55));
    EXPECT_TRUE(trainer::isRegionBlurred(step(100, 0), whole, 0)); // flat
    EXPECT_FALSE(trainer::isRegionBlurred(step(100, 1), whole, 0));
    // Only the region counts, and its own border: a region inside one flat half is blurred
    // even though the step lies just beside it.
    EXPECT_EQ(trainer::sharpestEdgeResponse(step(100, 80), cv::Rect(0, 0, 10, 20)), 0);
    // The region covers columns 5 to 14, which straddles column 10, so it sees the whole 80 step.
    EXPECT_EQ(trainer::sharpestEdgeResponse(step(100, 80), cv::Rect(5, 5, 10, 10)), 80);
}

TEST(RegionBlur, OddImagesAreBroughtToEightBits)
{
    const struct {
        const char* name;
        cv::Mat image;
        int response;
    } cases[] = {
        {"grey", step(100, 60, CV_8UC1), 60},
        {"two channels test channel 0", [] {
             cv::Mat planes[] = {step(100, 30, CV_8UC1), step(0, 200, CV_8UC1)};
             cv::Mat two;
             cv::merge(planes, 2, two);
             return two;
         }(), 30},
        {"four channels", step(100, 70, CV_8UC4), 70},
        {"16 bit scaled by 1/257", step(100, 60, CV_16UC3, 257.0), 60},
        {"float saturates", step(100, 40, CV_32FC1), 40},
        {"float above 255 saturates", step(300, 40, CV_32FC3), 0},
        {"signed 16 bit", step(-50, 100, CV_16SC1), 50},
        {"one pixel", cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(9)), 0},
    };
    // Each case covers the whole image. In "two channels", only channel 0 (step 30) counts, not
    // channel 1 (step 200). A float step from 300 to 340 saturates to 255 on both sides, giving 0.
    // A signed step from -50 to 50 reads as 0 to 50, giving 50.
    for (const auto& c : cases) {
        const cv::Rect region(0, 0, c.image.cols, c.image.rows);
        // EXPECT_NO_THROW makes an exception on an unusual depth fail that one case instead of
        // ending the loop.
        EXPECT_NO_THROW(EXPECT_EQ(trainer::sharpestEdgeResponse(c.image, region), c.response) << c.name) << c.name;
    }
}

TEST_F(PositiveCheck, TwoSharpRegionsCountTwo)
{
    const QString image = write("a.png", sharpPicture(64, 48));
    // A row is the image path, a comma, a region count, then x y w h for each region. Both regions
    // lie inside the 64x48 picture and cross checker edges.
    const auto result = check(list((image + ",  2  0 0 16 16  20 10 30 30\n").toUtf8()));
    EXPECT_TRUE(result.listOpened);
    EXPECT_EQ(result.count, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PositiveCheck, UnannotatedImagesCountOnceAndTestTheWholeImage)
{
    const QString sharp = write("sharp.png", sharpPicture(32, 32));
    const QString flat = write("flat.png", cv::Mat(32, 32, CV_8UC3, cv::Scalar::all(90)));
    // A row with nothing after the comma is reported as not annotated. It still counts once, and
    // the whole image is tested, so only the flat picture adds a blur message.
    const auto result = check(list((sharp + ",  \n" + flat + ",  \n").toUtf8()));
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(messages, QStringList({"Image " + sharp + " Is Not Annotated", "Image " + flat + " Is Not Annotated",
                                     "Blurred Image " + flat}));
}

TEST_F(PositiveCheck, MissingImagesAndBlurredRegions)
{
    const QString present = write("step.png", step(100, 55));
    const QString missing = dir.filePath("gone.png");
    // The missing image gets one "Does Not Exist" message per declared region, three here, and
    // adds nothing to the count. The count of 2 comes from the present image's two regions, both
    // with response 55 at threshold 55.
    const auto result = check(list((missing + ",  3  0 0 5 5  1 1 5 5  2 2 5 5\n" + present +
                                    ",  2  0 0 20 20  5 5 10 10\n")
                                       .toUtf8()));
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(messages, QStringList({"Image " + missing + " Does Not Exist", "Image " + missing + " Does Not Exist",
                                     "Image " + missing + " Does Not Exist", "Blurred Image " + present,
                                     "Blurred Image " + present}));
    // At 54 the same step is sharp; an empty threshold reads 0.
    EXPECT_EQ(check(list((present + ",  1  0 0 20 20\n").toUtf8()), "54").count, 1);
    EXPECT_TRUE(messages.isEmpty());
    // The empty threshold reads as 0, and the 55 step is far above it, so messages stay empty.
    check(list((present + ",  1  0 0 20 20\n").toUtf8()), "");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PositiveCheck, OddRowsAndImagesAreReportedAndTheCheckGoesOn)
{
    write("rel.png", sharpPicture(24, 24));
    // Random 16-bit noise gives strong edges, so this image counts without a blur message.
    cv::Mat deep(16, 16, CV_16UC1);
    cv::randu(deep, 0, 65535);
    const QString sixteen = write("deep.png", deep);
    const QString tiny = write("tiny.png", cv::Mat(1, 1, CV_8UC1, cv::Scalar(3)));
    const QString corrupt = dir.filePath("corrupt.png");
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    const QByteArray content = "rel.png,  1  -4 -4 10 10\r\n"             // relative, clipped: counts
                               "rel.png,  2  30 30 5 5  0 0 0 9\r\n"      // two empty regions
                               ",  1  1 1 1 1\r\n"                        // cannot be read
                               + sixteen.toUtf8() + ",  1  0 0 16 16\n"   // 16-bit: counts, tested
                               + tiny.toUtf8() + ",  5  0 0 1 1\n"        // short row
                               + corrupt.toUtf8() + ",  \n"               // does not load
                               + "rel.png,  0\n";                          // nothing
    const auto result = check(list(content));
    EXPECT_EQ(result.count, 3);
    // An unreadable row is reported and skipped; it does not set readFailed.
    EXPECT_FALSE(result.readFailed);
    EXPECT_EQ(messages, QStringList({"Image rel.png Has An Empty Region", "Image rel.png Has An Empty Region",
                                     "Positive List Line 3 Cannot Be Read",
                                     "Image " + tiny + " Has Fewer Regions Than Its Count", "Blurred Image " + tiny,
                                     "Image " + corrupt + " Does Not Exist"}));
}

TEST_F(PositiveCheck, MissingListAndStop)
{
    // A missing file, a folder and an empty path each leave listOpened false.
    EXPECT_FALSE(check(dir.filePath("no list.txt")).listOpened);
    EXPECT_FALSE(check(dir.path()).listOpened); // a folder
    EXPECT_FALSE(check("").listOpened);

    const QString image = write("a.png", sharpPicture(16, 16));
    const QString listPath = list((image + ",  1  0 0 8 8\n").toUtf8());
    std::stop_source stop;
    // The stop is requested before the call, so the list is opened but no row is counted.
    stop.request_stop();
    const auto stopped =
        trainer::checkPositiveImages(listPath, "55", [this](const QString& m) { messages << m; }, stop.get_token());
    EXPECT_TRUE(stopped.listOpened);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.count, 0);
}

// An image named in the list may be a named pipe: it is an image that does not exist, found at
// once, and the check goes on to the next row. Asked to stop, the check ends at once, also
// between the regions of one row.
TEST_F(PositiveCheck, APipeIsAnImageThatDoesNotExistAndStopEndsTheCheckAtOnce)
{
    // Reading a few small images takes milliseconds; a pipe read the ordinary way never returns.
    constexpr std::chrono::milliseconds kAtOnce{1000};
    // The pipe lives in the temporary folder and is named like an image, so the list can point at
    // it.
    platform::testing::NamedPipe pipe(dir.filePath("pipe.png"));
    ASSERT_TRUE(pipe.made());
    const QString sharp = write("sharp.png", sharpPicture(16, 16));
    // The pipe row with two regions should give two messages, and the unannotated pipe row one
    // more. Only the sharp row counts.
    const QString listPath = list((pipe.path() + ",  2  0 0 8 8  4 4 8 8\n" // marked
                                   + pipe.path() + ",  \n"                    // not annotated
                                   + sharp + ",  1  0 0 8 8\n")
                                      .toUtf8());
    const QString doesNotExist = "Image " + pipe.path() + " Does Not Exist";

    auto start = std::chrono::steady_clock::now();
    const auto whole = check(listPath);
    // Reading the pipe in the ordinary way would block, so finishing under the scaled limit shows
    // the pipe was detected without waiting on it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, platform::testing::scaled(kAtOnce));
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.count, 1);
    EXPECT_EQ(messages, QStringList({doesNotExist, doesNotExist, doesNotExist}));

    // Stop asked at the first finding: nothing more is read, not even the row's second region.
    std::stop_source stop;
    QStringList said;
    start = std::chrono::steady_clock::now();
    const auto stopped = trainer::checkPositiveImages(
        listPath, "55",
        [&](const QString& m) {
            said << m;
            stop.request_stop();
        },
        stop.get_token());
    EXPECT_LT(std::chrono::steady_clock::now() - start, platform::testing::scaled(kAtOnce));
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.count, 0);
    EXPECT_EQ(said, QStringList{doesNotExist});
    // The failure text ties released() returning true to the check having waited on the pipe.
    EXPECT_FALSE(pipe.released()) << "the check waited on the pipe";
}

// Source rule: parsing, frame rate, stills and captures of generated files.
#include "detection/FrameSource.h"
#include "detection/SourceRule.h"
#include "detection/testing/Samples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace detection;

// Each row gives typed text and the source it must become. The table expects "0" and "3" to be
// cameras with that index and "x" camera 0, while "10" is a path. Backslashes turn into slashes,
// and only a lowercase ".png" ending makes a still: "a.PNG", "png" and "clip.png.avi" are not
// stills. Empty text is neither a camera nor a still.
TEST(SourceRule, ParseTable)
{
    const struct {
        QString text;
        bool camera;
        int index;
        std::string path;
        bool still;
    } cases[] = {
        {"0", true, 0, "", false},
        {"3", true, 3, "", false},
        {"x", true, 0, "", false},
        {"10", false, 0, "10", false},
        {"C:\\clips\\a.png", false, 0, "C:/clips/a.png", true},
        {"a.PNG", false, 0, "a.PNG", false},
        {".png", false, 0, ".png", true},
        {"png", false, 0, "png", false},
        {"clip.png.avi", false, 0, "clip.png.avi", false},
        {"rtsp://cam/live", false, 0, "rtsp://cam/live", false},
        {QStringLiteral("\\\\server\\Vid\u00e9os\\a.avi"), false, 0, "//server/Vid\xc3\xa9os/a.avi", false},
        {"", false, 0, "", false},
    };
    for (const auto& c : cases) {
        // The trace below tags every failed expectation with the row's text, since the loop alone
        // would not say which row failed.
        const Source source = parseSource(c.text);
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(source.isCamera, c.camera);
        EXPECT_EQ(source.cameraIndex, c.index);
        EXPECT_EQ(source.path, c.path);
        EXPECT_EQ(source.isStill, c.still);
    }
}

// Text taken as a connection string stays a path even when it is "0" or ends in ".png"; only the
// backslashes are turned.
TEST(SourceRule, ConnectionStringIsNeverACameraNorAStill)
{
    const Source zero = parseConnectionString("0");
    EXPECT_FALSE(zero.isCamera);
    EXPECT_EQ(zero.path, "0");
    const Source still = parseConnectionString("C:\\clips\\a.png");
    EXPECT_FALSE(still.isStill);
    EXPECT_EQ(still.path, "C:/clips/a.png");
    EXPECT_EQ(parseConnectionString("\\\\server\\clips\\door.avi").path, "//server/clips/door.avi");
}

// The rows expect a fractional rate to be cut down (29.97 to 29, 240.9 to 240) and anything above
// 240 held at 240. Zero, negatives, 0.5, NaN and both infinities fall back to 30, while 1 stays 1.
TEST(SourceRule, RecordingFrameRate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double fps;
        int expected;
    } cases[] = {
        {25, 25}, {29.97, 29}, {0, 30},   {-1, 30},  {nan, 30},  {inf, 30}, {-inf, 30},
        {0.5, 30}, {1000, 240}, {240, 240}, {240.9, 240}, {241, 240}, {1e300, 240}, {1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recordingFrameRate(c.fps), c.expected) << c.fps;
}

// Each test gets its own temporary folder, deleted with the fixture; SetUp stops the test if the
// folder could not be made.
class GeneratedFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    std::string path(const QString& name) const { return m_folder.filePath(name).toStdString(); }
    QTemporaryDir m_folder;
};

// Colour, grey, four-channel and 16-bit PNGs must all load as 8-bit three-channel at the drawn
// face's size.
TEST_F(GeneratedFiles, StillsBecomeEightBitBgr)
{
    const cv::Mat face = samples::drawnFace();
    cv::Mat grey, alpha, deep;
    cv::cvtColor(face, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(face, alpha, cv::COLOR_BGR2BGRA);
    face.convertTo(deep, CV_16UC3, 257.0);
    ASSERT_TRUE(cv::imwrite(path("colour.png"), face));
    ASSERT_TRUE(cv::imwrite(path("grey.png"), grey));
    ASSERT_TRUE(cv::imwrite(path("alpha.png"), alpha));
    ASSERT_TRUE(cv::imwrite(path("deep.png"), deep));

    for (const char* name : {"colour.png", "grey.png", "alpha.png", "deep.png"}) {
        cv::Mat still;
        ASSERT_TRUE(loadStill(path(name), still)) << name;
        EXPECT_EQ(still.type(), CV_8UC3) << name;
        EXPECT_EQ(still.size(), face.size()) << name;
    }
    cv::Mat colour, fromDeep;
    ASSERT_TRUE(loadStill(path("colour.png"), colour));
    ASSERT_TRUE(loadStill(path("deep.png"), fromDeep));
    EXPECT_EQ(cv::norm(colour, face, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(fromDeep, face, cv::NORM_INF), 0.0);
}

// A missing file, a file whose bytes are no image, a folder and an empty path must each fail with
// a message.
TEST_F(GeneratedFiles, UnreadableStillsFail)
{
    QFile damaged(QString::fromStdString(path("damaged.png")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x89PNG\r\n\x1a\n garbage that is no image");
    damaged.close();
    QDir(m_folder.path()).mkdir("folder.png");

    for (const std::string& p : {path("missing.png"), path("damaged.png"), path("folder.png"), std::string()}) {
        // The still starts filled, 2 by 2, so the test sees that a failed load empties it.
        cv::Mat still(2, 2, CV_8UC3);
        const Outcome outcome = loadStill(p, still);
        EXPECT_FALSE(outcome) << p;
        EXPECT_FALSE(outcome.message.empty());
        EXPECT_TRUE(still.empty()) << p;
    }
}

TEST_F(GeneratedFiles, StillInNonAsciiFolder)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("St\u00e4nde \u6f22")));
    const QString file = m_folder.filePath(QStringLiteral("St\u00e4nde \u6f22/a.png"));
    ASSERT_TRUE(cv::imwrite(file.toStdString(), samples::drawnFace()));
    QString typed = file;
    // Backslashes as an operator would type them on Windows; the parsed path must still reach the
    // folder with its non-ASCII name.
    typed.replace('/', '\\');
    const Source source = parseSource(typed);
    ASSERT_TRUE(source.isStill);
    cv::Mat still;
    EXPECT_TRUE(loadStill(source.path, still));
}

TEST_F(GeneratedFiles, CaptureOfNonAsciiFolderWithBackslashesDeliversItsFrames)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("Vid\u00e9os \u00fc")));
    const QString file = m_folder.filePath(QStringLiteral("Vid\u00e9os \u00fc/clip.avi"));
    constexpr int kFrames = 6;
    ASSERT_TRUE(samples::writeFaceVideo(file.toStdString(), kFrames, {320, 240}, 25.0));

    QString typed = file;
    typed.replace('/', '\\');
    const Source source = parseSource(typed);
    ASSERT_FALSE(source.isCamera);
    ASSERT_FALSE(source.isStill);
    const auto looked = SourceFile::of(source);
    // The capture is opened through this looked-at file, not by its name again.
    ASSERT_EQ(looked->kind(), SourceFile::Kind::Regular);
    cv::VideoCapture capture;
    ASSERT_TRUE(openCapture(capture, source, *looked));
    // The 25 written to the file must come back from the capture as a recording rate of 25.
    EXPECT_EQ(recordingFrameRate(capture.get(cv::CAP_PROP_FPS)), 25);
    int frames = 0;
    cv::Mat frame;
    while (capture.read(frame)) {
        EXPECT_EQ(frame.size(), cv::Size(320, 240));
        ++frames;
    }
    // Reading until read() fails must give all six written frames, no more and no fewer.
    EXPECT_EQ(frames, kFrames);
}

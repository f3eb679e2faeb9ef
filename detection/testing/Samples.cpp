/*
 * Makes test material with OpenCV drawing, resizing and video calls. A blurred face is drawn on a
 * grey canvas. Two video writers hand a per-frame generator to one MJPG writer. Videos are read
 * back as cloned frames. Detections become sorted tuples, so that lists appended in any order
 * compare equal.
 */
#include "detection/testing/Samples.h"

#include <QFile>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace detection::samples {
namespace {

// `frameCount` frames from `frameAt` as an MJPG .avi.
bool writeVideo(const std::string& path, int frameCount, cv::Size size, double fps,
                const std::function<cv::Mat(int)>& frameAt)
{
    // The writer expects 3-channel frames of exactly `size`, because isColor is true; both
    // generators give such frames.
    cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps, size, true);
    if (!writer.isOpened())
        return false;
    for (int i = 0; i < frameCount; ++i)
        writer.write(frameAt(i));
    // Closes the file before writeGreyLevelVideo checks that it exists.
    writer.release();
    return true;
}

} // namespace

cv::Mat drawnFace(int dx, int dy)
{
    cv::Mat face(240, 320, CV_8UC3, cv::Scalar::all(128));
    // Every shape goes through `at`, so the whole face moves by (dx, dy).
    const auto at = [&](int x, int y) { return cv::Point(x + dx, y + dy); };
    const auto ellipse = [&](cv::Point centre, cv::Size axes, cv::Scalar colour) {
        cv::ellipse(face, centre, axes, 0, 0, 360, colour, cv::FILLED);
    };
    ellipse(at(160, 120), {55, 72}, {150, 170, 210});
    ellipse(at(138, 105), {11, 6}, cv::Scalar::all(40));
    ellipse(at(182, 105), {11, 6}, cv::Scalar::all(40));
    cv::rectangle(face, cv::Rect(at(124, 88), cv::Size(28, 5)), cv::Scalar::all(50), cv::FILLED);
    cv::rectangle(face, cv::Rect(at(168, 88), cv::Size(28, 5)), cv::Scalar::all(50), cv::FILLED);
    ellipse(at(160, 128), {6, 12}, {110, 120, 160});
    ellipse(at(160, 156), {20, 6}, {60, 60, 120});
    // An empty kernel size makes OpenCV derive the kernel from sigma 1.5.
    cv::GaussianBlur(face, face, cv::Size(), 1.5);
    return face;
}

cv::Mat viewOf(const cv::Mat& frame, cv::Size size)
{
    cv::Mat view;
    cv::resize(frame, view, size, 0, 0, cv::INTER_LINEAR);
    // The frame must be 3-channel BGR for this conversion to BGRA.
    cv::cvtColor(view, view, cv::COLOR_BGR2BGRA);
    return view;
}

bool writeFaceVideo(const std::string& path, int frameCount, cv::Size size, double fps, int step)
{
    cv::Mat scaled;
    return writeVideo(path, frameCount, size, fps, [&](int i) {
        // With step 2, frame 0 is at -30, frame 15 at 0 and frame 29 at 28, and frame 30 wraps
        // back to -30. The face sweeps right and jumps back every 30 frames.
        const int dx = (i * step) % 60 - 30; // stays well inside the canvas
        // The same `scaled` buffer is returned for every frame; the writer writes it before the
        // next call overwrites it.
        cv::resize(drawnFace(dx, 0), scaled, size, 0, 0, cv::INTER_LINEAR);
        return scaled;
    });
}

bool writeGreyLevelVideo(const QString& path, int frames, int width, int height)
{
    const bool written = writeVideo(QFile::encodeName(path).toStdString(), frames, {width, height}, 25,
                                    [&](int k) { return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(20 * k)); });
    return written && QFile::exists(path);
}

std::vector<cv::Mat> framesOf(const std::string& video)
{
    std::vector<cv::Mat> frames;
    cv::VideoCapture capture(video);
    cv::Mat frame;
    while (capture.read(frame))
        frames.push_back(frame.clone());
    return frames;
}

Hits sortedHits(const std::vector<cv::Rect>& rectangles, const std::vector<double>& levelWeights)
{
    Hits hits;
    // levelWeights is indexed for each rectangle, so it must be at least as long as rectangles.
    for (std::size_t i = 0; i < rectangles.size(); ++i)
        hits.emplace_back(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height,
                          levelWeights[i]);
    // Tuples sort by x, then y, width, height and weight.
    std::sort(hits.begin(), hits.end());
    return hits;
}

Hits sortedHits(const Detections& found) { return sortedHits(found.rectangles, found.levelWeights); }

std::unique_ptr<cv::CascadeClassifier> loadedClassifier(const QString& path)
{
    auto classifier = std::make_unique<cv::CascadeClassifier>();
    // EXPECT, not ASSERT: the test goes on, and a classifier that did not load is still returned,
    // empty.
    EXPECT_TRUE(loadCascade(*classifier, path).loaded()) << path.toStdString();
    return classifier;
}

} // namespace detection::samples

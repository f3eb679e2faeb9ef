#pragma once
// Test material for the detecting programs: a drawn face that Debian's frontal-face cascades
// find, its views, and small MJPG videos of it or of plain grey levels; and what their tests
// compare: the frames of a video as read back, detections as sorted lists, a loaded
// classifier. Never a camera.
#include "detection/Detection.h"
#include "detection/Marking.h"
#include "detection/SourceRule.h"

#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace detection::samples {

// The face on a 320 x 240 BGR canvas of grey 128, shifted by (dx, dy) pixels.
cv::Mat drawnFace(int dx = 0, int dy = 0);

// A frame as an analyzer view shows it: resized (INTER_LINEAR) to `size`, BGRA.
cv::Mat viewOf(const cv::Mat& frame, cv::Size size);

// Writes `frameCount` frames of the face, moving `step` pixels to the right per frame and
// scaled to `size`, as an MJPG .avi through OpenCV's FFmpeg writer. False when the writer
// did not open.
bool writeFaceVideo(const std::string& path, int frameCount, cv::Size size, double fps, int step = 2);

// An MJPG .avi of `frames` frames at 25 per second, 64 x 48 unless said otherwise, frame k
// filled with grey level 20 k (k from 0). False when the writer did not open.
bool writeGreyLevelVideo(const QString& path, int frames, int width = 64, int height = 48);

// Every frame of a video, as OpenCV's capture (whichever back end takes it) reads it back.
std::vector<cv::Mat> framesOf(const std::string& video);

// Detections as a list that compares: (x, y, width, height, level weight), sorted.
using Hits = std::vector<std::tuple<int, int, int, int, double>>;
Hits sortedHits(const std::vector<cv::Rect>& rectangles, const std::vector<double>& levelWeights);
Hits sortedHits(const Detections& found);

// The classifier at `path`, loaded as the programs load theirs; the test fails when it does not
// load.
std::unique_ptr<cv::CascadeClassifier> loadedClassifier(const QString& path);

} // namespace detection::samples

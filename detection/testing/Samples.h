#pragma once
// Test material for the detecting programs: a drawn face that Debian's frontal-face cascades
// find, its views, and small MJPG videos of it or of plain grey levels. Never a camera.
#include <QString>

#include <opencv2/core.hpp>

#include <string>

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

} // namespace detection::samples

#pragma once
// The snapshot a camera broadcasts for every frame when its image-capture flag is set: the
// marked view as a 320 x 240 PNG with a caption, cut into pieces of 1024 bytes.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace monitor {

inline constexpr int kPieceSize = 1024;

// "<name> <number + 1> " then the file time stamp (with its own leading blank), so two blanks
// stand between the number and the date: "Door 1  2024-05-01 14-03-07".
std::string snapshotCaptionText(const QString& cameraName, int cameraNumber, const QDateTime& localTime);

// The snapshot picture: the marked BGRA (or BGR) image in three channels, resized to 320 x 240
// with INTER_LINEAR unless it has that size, with the caption drawn on a black band near the
// bottom. Empty on an OpenCV error.
cv::Mat snapshotPicture(const cv::Mat& markedView, const std::string& caption);

// The picture encoded as PNG (imencode ".png", no parameters). Empty on an OpenCV error.
QByteArray encodePng(const cv::Mat& picture);

// The pieces the PNG travels in: 1024 bytes each, the last one 1 to 1024 bytes.
QList<QByteArray> pngPieces(const QByteArray& png);

} // namespace monitor

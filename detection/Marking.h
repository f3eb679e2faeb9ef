#pragma once
// The marking and caption rules: how detections and the caption are drawn into a view.
#include "detection/Outcome.h"

#include <QString>

#include <opencv2/core.hpp>

#include <string>

namespace detection {

// ---------------------------------------------------------------------------------------
// Marking rule

// The confidence band of a level weight against -0.2 and 0.2.
enum class ConfidenceBand { Low, Medium, High };
ConfidenceBand confidenceBand(double levelWeight);
// Red, yellow or green, in blue, green, red, fourth-channel order (fourth 0).
cv::Scalar bandColour(ConfidenceBand band);

// Rectangle colours: white (255, 255, 255, 0) or black (0, 0, 0, 0).
cv::Scalar rectangleColour(bool white);

enum class DotStyle {
    Inside, // radius 4 at (x + w - 2, y + h - 2): the analyzer, comparer and monitor
    Corner, // radius 2 at (x + w - 1, y + h - 1): Confidence and Nimbrel
};
struct Dot {
    cv::Point centre;
    int radius = 0;
};
Dot dotFor(const cv::Rect& detection, DotStyle style);

// The marks of one detection: its rectangle (thickness 1, 8-connected) in the caller's
// colour, then a filled dot coloured by the level weight. Marks beyond the view are clipped.
Outcome drawDetectionMarks(cv::Mat& view, const cv::Rect& detection, double levelWeight,
                           const cv::Scalar& rectangle, DotStyle style);

// ---------------------------------------------------------------------------------------
// Caption rule

// The cascade file name: after the last "/" or "\", without its last four characters
// (normally ".xml"; a shorter name leaves nothing). Recordings are named after it too.
QString cascadeName(const QString& cascadePath);

// "<cascade name> SF=%f N=%d" in UTF-8, independent of the process locale.
std::string captionText(const QString& cascadePath, double scaleFactor, int minNeighbours);

enum class CaptionLayout {
    Small, // the 320 x 240 view
    Large, // the 640 x 480 view
};
// The black band and the white caption text (Hershey plain, scale 0.75) at the bottom of
// the view.
Outcome drawCaption(cv::Mat& view, const std::string& caption, CaptionLayout layout);

} // namespace detection

// Marking and caption rules.
#include "detection/Marking.h"

#include "platform/Paths.h"

#include <opencv2/imgproc.hpp>

namespace detection {

// Both bounds are strict, so -0.2 itself falls in Medium and 0.2 in High; for example -0.5 gives
// Low and 0.1 gives Medium.
ConfidenceBand confidenceBand(double levelWeight)
{
    if (levelWeight < -0.2)
        return ConfidenceBand::Low;
    if (levelWeight < 0.2)
        return ConfidenceBand::Medium;
    return ConfidenceBand::High;
}

cv::Scalar bandColour(ConfidenceBand band)
{
    // Colours are in OpenCV's BGR order, so (0, 0, 255) is red and (0, 255, 255) yellow; High
    // breaks out to the green return below, as does any value outside the three cases.
    switch (band) {
    case ConfidenceBand::Low:
        return {0, 0, 255, 0};
    case ConfidenceBand::Medium:
        return {0, 255, 255, 0};
    case ConfidenceBand::High:
        break;
    }
    return {0, 255, 0, 0};
}

cv::Scalar rectangleColour(bool white)
{
    return white ? cv::Scalar(255, 255, 255, 0) : cv::Scalar(0, 0, 0, 0);
}

// The centre sits on the rectangle's bottom-right corner, moved in by the inset: a 30 x 40
// rectangle at (10, 20) gives (38, 58) radius 4 for Inside and (39, 59) radius 2 for Corner, the
// last pixel of its outline.
Dot dotFor(const cv::Rect& detection, DotStyle style)
{
    const int inset = style == DotStyle::Inside ? 2 : 1;
    return {{detection.x + detection.width - inset, detection.y + detection.height - inset},
            style == DotStyle::Inside ? 4 : 2};
}

Outcome drawDetectionMarks(cv::Mat& view, const cv::Rect& detection, double levelWeight,
                           const cv::Scalar& rectangle, DotStyle style)
{
    try {
        cv::rectangle(view, detection, rectangle, 1, cv::LINE_8, 0);
        // Drawn after the rectangle, so the dot covers the corner of the outline.
        const Dot dot = dotFor(detection, style);
        cv::circle(view, dot.centre, dot.radius, bandColour(confidenceBand(levelWeight)), cv::FILLED,
                   cv::LINE_8, 0);
    } catch (const cv::Exception& e) {
        return Outcome::failure(e.what());
    }
    return Outcome::success();
}

QString cascadeName(const QString& cascadePath)
{
    QString name = platform::fileNameOf(cascadePath);
    name.chop(4); // ".xml"; a shorter name leaves nothing
    return name;
}

// For "cascades/face.xml", 1.05 and 3 the caption is "face SF=1.050000 N=3".
std::string captionText(const QString& cascadePath, double scaleFactor, int minNeighbours)
{
    // QString::number never follows the process locale: "1.050000" under any LC_NUMERIC.
    const QString caption = cascadeName(cascadePath) + QLatin1String(" SF=")
                            + QString::number(scaleFactor, 'f', 6) + QLatin1String(" N=")
                            + QString::number(minNeighbours);
    return caption.toStdString();
}

Outcome drawCaption(cv::Mat& view, const std::string& caption, CaptionLayout layout)
{
    const cv::Scalar black(0, 0, 0, 0);
    const cv::Scalar white(255, 255, 255, 0);
    try {
        cv::Point origin;
        if (layout == CaptionLayout::Small) {
            int baseline = 0;
            // The band is measured at scale 1.0 while the text is drawn at 0.75, so it runs from
            // 234 minus that height to 236 plus the baseline, around text whose baseline is row
            // 236.
            const cv::Size text = cv::getTextSize(caption, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &baseline);
            // The band reaches far beyond the view's right edge; the image clips it.
            cv::rectangle(view, cv::Point(5, 236 + baseline), cv::Point(text.width + 320, 234 - text.height),
                          black, cv::FILLED);
            origin = {5, 236};
        } else {
            // The large band has fixed rows 465 to 480 and the text baseline is row 476.
            cv::rectangle(view, cv::Point(5, 480), cv::Point(640, 465), black, cv::FILLED);
            origin = {5, 476};
        }
        cv::putText(view, caption, origin, cv::FONT_HERSHEY_PLAIN, 0.75, white, 1, cv::LINE_8, false);
    } catch (const cv::Exception& e) {
        return Outcome::failure(e.what());
    }
    return Outcome::success();
}

} // namespace detection

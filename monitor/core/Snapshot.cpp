/*
 * Turns a camera's marked view into the captioned 320 x 240 PNG that is broadcast, then cuts it
 * into pieces. snapshotCaptionText builds the caption, snapshotPicture draws it on the converted
 * and resized view, encodePng encodes the result, and pngPieces splits the bytes. Each OpenCV step
 * that can throw yields an empty result instead.
 */
#include "monitor/core/Snapshot.h"

#include "monitor/core/Panes.h"
#include "platform/TimeStamp.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace monitor {

std::string snapshotCaptionText(const QString& cameraName, int cameraNumber, const QDateTime& localTime)
{
    // Widened to qint64 before adding one, so a camera number of INT_MAX gives 2147483648 instead
    // of overflowing.
    const QString text = cameraName + QStringLiteral(" %1 ").arg(static_cast<qint64>(cameraNumber) + 1)
                         + platform::fileTimeStamp(localTime);
    return text.toStdString();
}

cv::Mat snapshotPicture(const cv::Mat& markedView, const std::string& caption)
{
    cv::Mat picture;
    try {
        cv::Mat bgr;
        if (markedView.channels() == 4)
            cv::cvtColor(markedView, bgr, cv::COLOR_BGRA2BGR);
        else
            bgr = markedView.clone();
        const cv::Size size(kViewWidth, kViewHeight);
        if (bgr.size() == size)
            picture = bgr;
        else
            cv::resize(bgr, picture, size, 0, 0, cv::INTER_LINEAR);

        // Placed from the snapshot's own height, so the caption is inside the picture for
        // every source (placed from the source's height it fell below any taller one).
        const int height = kViewHeight;
        int baseline = 0;
        const cv::Size text = cv::getTextSize(caption, cv::FONT_HERSHEY_PLAIN, 1.0, 1, &baseline);
        // The band's corners lie at y = 200 + baseline and y = 240 - text height. The text is
        // measured at scale 1.0 but drawn at 0.75, so the band is wider than the text. The text's
        // baseline sits at y = 222.
        cv::rectangle(picture, cv::Point(5, height + baseline - 40), cv::Point(text.width + 5, height - text.height),
                      cv::Scalar(0, 0, 0, 0), cv::FILLED);
        cv::putText(picture, caption, cv::Point(10, height - 18), cv::FONT_HERSHEY_PLAIN, 0.75,
                    cv::Scalar(255, 255, 255, 0), 1, cv::LINE_8, false);
    } catch (const cv::Exception&) {
        return {};
    }
    return picture;
}

QByteArray encodePng(const cv::Mat& picture)
{
    std::vector<uchar> png;
    try {
        // An empty picture, which is snapshotPicture's failure result, gives an empty array
        // without calling imencode.
        if (picture.empty() || !cv::imencode(".png", picture, png))
            return {};
    } catch (const cv::Exception&) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

QList<QByteArray> pngPieces(const QByteArray& png)
{
    QList<QByteArray> pieces;
    // For example, 2500 bytes give (2500 + 1023) / 1024 = 3 pieces of 1024, 1024 and 452 bytes; an
    // empty PNG gives no pieces.
    pieces.reserve((png.size() + kPieceSize - 1) / kPieceSize);
    for (qsizetype offset = 0; offset < png.size(); offset += kPieceSize)
        pieces.append(png.mid(offset, kPieceSize));
    return pieces;
}

} // namespace monitor

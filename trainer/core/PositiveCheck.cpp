/*
 * Checks the positive list before Brix Vestrel. checkPositiveImages opens the list only as a
 * regular file, reads it row by row, and passes each row with its image path, resolved against the
 * list's folder, to a Checker. The Checker loads the row's image, counts each sample, runs the
 * blur test on it and sends every finding to the message sink as it happens. The stop token is
 * looked at before each row here and before each region inside the Checker, so a stop lands within
 * one region's work.
 */
#include "trainer/core/PositiveCheck.h"

#include "formats/PositiveList.h"
#include "formats/ImageFile.h"
#include "platform/CNumbers.h"
#include "platform/LineReader.h"
#include "trainer/core/RegionBlur.h"

#include <QFile>
#include <QFileInfo>
#include <opencv2/imgcodecs.hpp>

namespace trainer {
namespace {

// IMREAD_UNCHANGED keeps the file's depth and channels, and the blur test brings them to 8 bits
// itself. An empty Mat means nothing was loaded.
cv::Mat loadImage(const std::string& path)
{
    // Only a regular file: a named pipe or a device would hold the check, and with it Stop and
    // Done, for good.
    return imagefile::readImageFile(path, cv::IMREAD_UNCHANGED);
}

class Checker {
public:
    Checker(const CheckMessageSink& message, int threshold, std::stop_token stop)
        : m_message(message), m_threshold(threshold), m_stop(std::move(stop))
    {
    }

    // The samples counted so far, over every row; read once the list is done.
    long long count = 0;

    void row(const positivelist::ListRow& row, const std::string& imagePath)
    {
        const QString shown = QString::fromUtf8(row.path);
        switch (row.kind) {
        case positivelist::RowKind::Unreadable:
            say(positivelist::cannotBeReadMessage(row.lineNumber));
            return;
        case positivelist::RowKind::NoObjects:
            return;
        // An unannotated image counts as one sample covering the whole image; a missing one counts
        // nothing.
        case positivelist::RowKind::NotAnnotated: {
            const cv::Mat image = loadImage(imagePath);
            if (image.empty()) {
                m_message(QStringLiteral("Image ") + shown + QStringLiteral(" Does Not Exist"));
                return;
            }
            m_message(QStringLiteral("Image ") + shown + QStringLiteral(" Is Not Annotated"));
            ++count;
            test(image, cv::Rect(0, 0, image.cols, image.rows), shown);
            return;
        }
        case positivelist::RowKind::Marked: {
            if (row.fewerRegionsThanCount)
                say(positivelist::fewerRegionsMessage(row.path));
            // The image is loaded once per row, and not at all for a row without regions.
            const cv::Mat image = row.regions.empty() ? cv::Mat() : loadImage(imagePath);
            for (const positivelist::Region& region : row.regions) {
                if (m_stop.stop_requested())
                    return; // a row may hold very many regions
                // A missing image is named once per region, so a row of three regions gives three
                // messages.
                if (image.empty()) {
                    m_message(QStringLiteral("Image ") + shown + QStringLiteral(" Does Not Exist"));
                    continue;
                }
                const auto clipped = positivelist::clipRegion(region, image.cols, image.rows);
                // A region left with no area after clipping to the image is reported and not
                // counted.
                if (!clipped) {
                    say(positivelist::emptyRegionMessage(row.path));
                    continue;
                }
                ++count;
                test(image, cv::Rect(clipped->x, clipped->y, clipped->w, clipped->h), shown);
            }
            return;
        }
        }
    }

private:
    void say(const std::string& text) { m_message(QString::fromUtf8(text)); }

    void test(const cv::Mat& image, const cv::Rect& region, const QString& shown)
    {
        try {
            if (isRegionBlurred(image, region, m_threshold))
                m_message(QStringLiteral("Blurred Image ") + shown);
        } catch (const std::exception&) {
            // The sample still counts; the check goes on.
            m_message(QStringLiteral("Image ") + shown + QStringLiteral(" Cannot Be Tested"));
        }
    }

    const CheckMessageSink& m_message;
    int m_threshold;
    std::stop_token m_stop;
};

} // namespace

PositiveCheckResult checkPositiveImages(const QString& listPath, const QString& blurThreshold,
                                        const CheckMessageSink& message, std::stop_token stop)
{
    PositiveCheckResult result;
    const QFileInfo info(listPath);
    if (listPath.isEmpty() || !info.isFile())
        return result;
    const std::string nativeListPath = QFile::encodeName(listPath).toStdString();
    // A named pipe or a device is refused at once instead of blocking the check.
    platform::RegularFileStream in(nativeListPath);
    if (!in.isOpen())
        return result;
    result.listOpened = true;

    Checker checker(message, platform::toIntLikeC(blurThreshold), stop);
    positivelist::RowReader reader(in.stream());
    positivelist::ListRow row;
    while (true) {
        // The stop is looked at before each read, so a stop after the last row still sets stopped,
        // and the run then treats the check as stopped.
        if (stop.stop_requested()) {
            result.stopped = true;
            break;
        }
        if (!reader.next(row))
            break;
        checker.row(row, positivelist::resolveImagePath(nativeListPath, row.path));
    }
    // A read failure is reported even when the check was also stopped.
    result.readFailed = reader.failed();
    result.count = checker.count;
    return result;
}

} // namespace trainer

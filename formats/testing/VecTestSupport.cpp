/*
 * Runs the fixture script as a child process and reads the files it leaves, so tests can hold this
 * code's output against it. runFixtureScript gives back the script's exit code and its merged
 * output, readExpectedImages turns its .expect text into 8-bit images, and fileBytes and sameImage
 * give the byte and pixel comparisons.
 */
#include "formats/testing/VecTestSupport.h"
#include "platform/testing/Wait.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

namespace vectortools::testing {

ScriptResult runFixtureScript(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("python3", QStringList{VORANDEL_VEC_FIXTURE_SCRIPT} + arguments);
    ScriptResult result;
    // On a timeout or a failed start, the default result comes back: exit code -1 and no output.
    if (!process.waitForFinished(platform::testing::scaledMs(std::chrono::seconds(60))))
        return result;
    // A crash also reports -1, so only a normal exit carries the script's own code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

std::vector<cv::Mat> readExpectedImages(const QString& expectPath)
{
    QFile file(expectPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    int count = 0, side = 0;
    in >> count >> side;
    std::vector<cv::Mat> images;
    for (int i = 0; i < count; ++i) {
        cv::Mat image(side, side, CV_8UC1);
        for (int k = 0; k < side * side; ++k) {
            int value = 0;
            in >> value;
            image.at<uchar>(k / side, k % side) = static_cast<uchar>(value);
        }
        images.push_back(image);
    }
    // Any read error during parsing drops every image, so a short file gives the same empty vector
    // as a count of zero.
    return in.status() == QTextStream::Ok ? images : std::vector<cv::Mat>{};
}

std::string fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    // Two empty matrices of the same type count as equal without calling cv::norm.
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

} // namespace vectortools::testing

#include "stills/tests/StillsFixtures.h"

#include <QFile>
#include <opencv2/videoio.hpp>

namespace stills::testing {

bool writeGreyLevelVideo(const QString& path, int frames, int width, int height)
{
    cv::VideoWriter writer(QFile::encodeName(path).toStdString(), cv::CAP_FFMPEG,
                           cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, cv::Size(width, height), true);
    if (!writer.isOpened())
        return false;
    for (int k = 0; k < frames; ++k)
        writer.write(cv::Mat(height, width, CV_8UC3, cv::Scalar::all(20 * k)));
    writer.release();
    return QFile::exists(path);
}

bool FakeFrameSource::read(cv::Mat& frame)
{
    frame = m_frameAt(accesses());
    ++reads;
    if (afterAccess)
        afterAccess(accesses());
    return !frame.empty();
}

bool FakeFrameSource::grab()
{
    const bool got = !m_frameAt(accesses()).empty();
    ++grabs;
    if (afterAccess)
        afterAccess(accesses());
    return got;
}

void RecordingSink::stillWritten(const cv::Mat& preview, long long count)
{
    std::lock_guard lock(m_mutex);
    m_counts.push_back(count);
    preview.copyTo(m_lastPreview);
}

void RecordingSink::runEnded(const ExtractionOutcome& outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcomes.push_back(outcome);
}

std::vector<long long> RecordingSink::counts() const
{
    std::lock_guard lock(m_mutex);
    return m_counts;
}

std::vector<ExtractionOutcome> RecordingSink::outcomes() const
{
    std::lock_guard lock(m_mutex);
    return m_outcomes;
}

cv::Mat RecordingSink::lastPreview() const
{
    std::lock_guard lock(m_mutex);
    return m_lastPreview.clone();
}

} // namespace stills::testing

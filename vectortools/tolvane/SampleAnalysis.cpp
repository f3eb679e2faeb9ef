/*
 * Turns each 8-bit grey sample into four views: the sample, its Canny edges with thresholds taken
 * from its median, and 200 x 200 bilinear enlargements of both. runAnalysis reads a .vec file
 * record by record, hands each set of views to a callback, then waits and checks for Stop.
 */
#include "vectortools/tolvane/SampleAnalysis.h"

#include "formats/VecFile.h"
#include "platform/Worker.h"

#include <opencv2/imgproc.hpp>

#include <array>

namespace tolvane {

double ComputeMedian(const cv::Mat& grey)
{
    if (grey.empty())
        return -1;
    std::array<long long, 256> histogram{};
    for (int r = 0; r < grey.rows; ++r) {
        const auto* row = grey.ptr<std::uint8_t>(r);
        for (int c = 0; c < grey.cols; ++c)
            ++histogram[row[c]];
    }
    // Integer half: for 4 pixels half is 2, so with levels 10, 20, 30 and 40 the running count
    // passes 2 at 30, the upper of the two middle values.
    const long long half = static_cast<long long>(grey.total()) / 2;
    long long total = 0;
    for (int level = 0; level < 256; ++level) {
        total += histogram[static_cast<std::size_t>(level)];
        if (total > half)
            return level;
    }
    return -1;
}

CannyThresholds cannyThresholds(double median)
{
    double low = median * (1.0 - 0.33);
    double high = median * (1.0 + 0.33);
    // The negated comparisons also turn a NaN median into 0 and 255.
    if (!(low > 0))
        low = 0;
    if (!(high < 255))
        high = 255;
    return {static_cast<int>(low), static_cast<int>(high)};
}

ViewPlacement viewPlacement(int side)
{
    return {{10, 60, 200, 200}, {220, 60, 200, 200}, {430, 60, side, side}, {430, side + 70, side, side}};
}

SampleViews makeViews(const cv::Mat& sample)
{
    SampleViews views;
    views.sample = sample.clone();
    const CannyThresholds t = cannyThresholds(ComputeMedian(sample));
    cv::Canny(sample, views.edges, t.low, t.high, 3, false);
    cv::resize(views.sample, views.sampleLarge, cv::Size(200, 200), 0, 0, cv::INTER_LINEAR);
    // Bilinear scaling of the edge map gives the large edge view in-between grey levels, not only
    // 0 and 255.
    cv::resize(views.edges, views.edgesLarge, cv::Size(200, 200), 0, 0, cv::INTER_LINEAR);
    return views;
}

AnalysisEnd runAnalysis(const std::string& path, const platform::StopToken& stop, std::chrono::milliseconds pace,
                        const std::function<void(const SampleViews&)>& show)
{
    vectortools::VecReader reader;
    if (!reader.open(path))
        return AnalysisEnd::CannotOpen;
    while (reader.next()) {
        // Each sample is shown before its wait, so a Stop asked during the wait still leaves that
        // sample shown; the check comes only after sleepFor returns.
        show(makeViews(reader.image()));
        stop.sleepFor(pace);
        if (stop.stopRequested())
            return AnalysisEnd::Stopped;
    }
    return AnalysisEnd::EndOfFile;
}

} // namespace tolvane

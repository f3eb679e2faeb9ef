/*
 * Builds the integral images and turns features into flat corner offsets for one integral step.
 * Evaluating a window then adds its origin pointer to each offset. haarNormFactor gives the
 * per-window scale that haarFeatureValue multiplies in.
 */
#include "tools/quellar/Integral.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace quellar {

void IntegralImage::compute(const cv::Mat& grey, bool withSquaresAndTilted)
{
    // CV_Assert throws on anything other than 8-bit one-channel input.
    CV_Assert(grey.type() == CV_8UC1);
    if (withSquaresAndTilted) {
        cv::integral(grey, sum, sqsum, tilted, CV_32S, CV_64F);
    } else {
        cv::integral(grey, sum, CV_32S);
        // Releasing these keeps a reused IntegralImage from holding the squares or tilted sums of
        // an earlier Haar image.
        sqsum.release();
        tilted.release();
    }
}

PreparedHaarFeature prepareHaarFeature(const cascade::HaarFeature& feature, int step)
{
    PreparedHaarFeature prepared;
    prepared.tilted = feature.tilted;
    prepared.rectCount = static_cast<int>(feature.rects.size());
    // Only the first three rectangles get offsets.
    for (int i = 0; i < prepared.rectCount && i < 3; ++i) {
        const cascade::HaarRect& r = feature.rects[i];
        // Offsets are relative to the window origin; with step 25, (3,2) gives 53.
        const auto at = [step](int x, int y) { return y * step + x; };
        CornerOffsets& c = prepared.corners[i];
        // The tilted corners are top (x,y), right (x+w,y+w), left (x-h,y+h) and bottom
        // (x+w-h,y+w+h).
        if (feature.tilted) {
            c.p[0] = at(r.x, r.y);
            c.p[1] = at(r.x + r.w, r.y + r.w);
            c.p[2] = at(r.x - r.h, r.y + r.h);
            c.p[3] = at(r.x + r.w - r.h, r.y + r.w + r.h);
        } else {
            c.p[0] = at(r.x, r.y);
            c.p[1] = at(r.x + r.w, r.y);
            c.p[2] = at(r.x, r.y + r.h);
            c.p[3] = at(r.x + r.w, r.y + r.h);
        }
        prepared.weight[i] = r.weight;
    }
    return prepared;
}

PreparedLbpFeature prepareLbpFeature(const cascade::LbpFeature& feature, int step)
{
    PreparedLbpFeature prepared;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            prepared.grid[j * 4 + i] = (feature.y + j * feature.h) * step + feature.x + i * feature.w;
    return prepared;
}

bool haarNormFactor(const IntegralImage& integral, int x0, int y0, int width, int height, float& factor)
{
    const int step = integral.step();
    // Corners (1,1) to (width-1,height-1) bound the (width-2) x (height-2) interior.
    const CornerOffsets interior{{step + 1, step + width - 1, (height - 1) * step + 1, (height - 1) * step + width - 1}};
    const std::int32_t sum = cornerSum(integral.sumAt(x0, y0), interior);
    const double* q = integral.squaresAt(x0, y0);
    const double squares = q[interior.p[0]] - q[interior.p[1]] - q[interior.p[2]] + q[interior.p[3]];
    // The detector keeps the sum of squares in 32 bits; only huge bright windows ever reach that.
    const auto squares32 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(squares));
    const double area = static_cast<double>(width - 2) * (height - 2);
    // nf is area·Σp² − (Σp)², which is area² times the interior's variance.
    const double nf = area * squares32 - static_cast<double>(sum) * sum;
    // The negated test also catches NaN.
    if (!(nf > 0.)) {
        factor = 1.f;
        return false;
    }
    factor = static_cast<float>(1. / std::sqrt(nf));
    // area·factor is 1/σ, so only σ above 10 passes. For a 24x24 window, σ of 10 or less is
    // rejected.
    return area * factor < 1e-1;
}

} // namespace quellar
